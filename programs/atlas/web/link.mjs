// The page's address as a link to what it shows: a button that copies
// it, and a note where a link opened held parts the page could not read.
import { $ } from "./dom.mjs";

// Says on the page what of the link it was opened with was left out
// (the notes of readFragment); nothing when all was read.
export function showLinkNotes(notes) {
  const box = $("link-note");
  if (!box) return;
  box.hidden = notes.length === 0;
  box.textContent = notes.length === 0 ? "" :
    "Parts of this link were left out: " + notes.join("; ") + ".";
}

async function copyText(text) {
  try {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      // A browser that asks the user first may never answer: the older way
      // below after a second.
      const done = await Promise.race([
        navigator.clipboard.writeText(text).then(() => true),
        new Promise((resolve) => setTimeout(() => resolve(false), 1000)),
      ]);
      if (done) return true;
    }
  } catch (e) { /* the older way below */ }
  const box = document.createElement("textarea");
  box.value = text;
  box.setAttribute("readonly", "");
  box.style.position = "fixed";
  box.style.opacity = "0";
  document.body.appendChild(box);
  box.select();
  let done = false;
  try {
    done = document.execCommand("copy");
  } catch (e) {
    done = false;
  }
  box.remove();
  return done;
}

export function bindCopyLink() {
  const button = $("copy-link");
  if (!button) return;
  button.onclick = async () => {
    const done = await copyText(location.href);
    $("status").textContent = done ? "Link copied: " + location.href :
      "The link could not be copied; it is in the address bar";
  };
}
