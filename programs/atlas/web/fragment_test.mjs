import assert from "node:assert/strict";
import { test } from "node:test";
import { readFragment, writeFragment } from "./fragment.mjs";

const turns = [3, 4, 6, 10];
// Planet numbers are not their places in the list; one has no number.
const places = [{ id: 1, x: 100, y: 200 }, { id: 8, x: 0, y: 0 },
  { id: -1, x: 97157, y: 20930 }, { id: 7, x: 5, y: 5 }];
const races = [{ name: "Terrans" }, { name: "Red, Giants" },
  { name: "\u05d9\u05e8\u05d7" }, { name: "Vega" }, { name: "Orion" },
  { name: "Lyra" }];
const fresh = () => ({ k: 3, view: "map", pin: -1, hidden: {},
  scale: "linear", compare: null, mapAt: null, me: -1, chosen: [],
  race: -1, land: true });

test("a fragment read and written again", () => {
  const s = fresh();
  const notes = readFragment("#turn=5&view=races&pin=7&hide=Red%2C%20Giants," +
    "Terrans&scale=log&cmp=4&zoom=2.5&x=10.25&y=-3", s, turns, places, races);
  assert.deepEqual(notes, []);
  assert.deepEqual(s, { ...fresh(), k: 1, view: "races", pin: 3,
    hidden: { 0: true, 1: true }, scale: "log", compare: 4,
    mapAt: { zoom: 2.5, x: 10.25, y: -3 } });
  assert.equal(writeFragment(s, turns, places, races, -1),
    "#turn=4&view=races&pin=7&hide=Terrans,Red%2C%20Giants&scale=log&cmp=4" +
    "&zoom=2.5&x=10.25&y=-3");
  assert.equal(writeFragment(fresh(), turns, places, races, -1),
    "#turn=10&view=map");
  assert.equal(writeFragment(fresh(), [], places, races, -1), "#view=map");
});

test("races shown, chosen and lit, the player's race, the territories", () => {
  const s = fresh();
  const heb = encodeURIComponent(races[2].name);
  // of 6 races, 2 and 4 shown: the link names them, not the 4 hidden
  assert.deepEqual(readFragment("show=Orion," + heb + ",Krell&pick=Orion," +
    heb + "&race=" + heb + "&me=Orion&land=0", s, turns, places, races),
  ["this history holds no race named Krell"]);
  assert.deepEqual([s.hidden, s.chosen, s.race, s.me, s.land],
    [{ 0: true, 1: true, 3: true, 5: true }, [4, 2], 2, 4, false]);
  assert.equal(writeFragment(s, turns, places, races, -1),
    "#turn=10&view=map&show=" + heb + ",Orion&me=Orion&pick=Orion," + heb +
    "&race=" + heb + "&land=0");
  // the data's own player is not written; a page that chose none says so
  assert.equal(writeFragment(s, turns, places, races, 4),
    "#turn=10&view=map&show=" + heb + ",Orion&pick=Orion," + heb +
    "&race=" + heb + "&land=0");
  s.me = -1;
  assert.equal(writeFragment(s, turns, places, races, 4),
    "#turn=10&view=map&show=" + heb + ",Orion&me=&pick=Orion," + heb +
    "&race=" + heb + "&land=0");
  readFragment("me=&hide=", s, turns, places, races);
  assert.deepEqual([s.me, s.hidden], [-1, {}]);
  // each name of a list unescaped on its own: a name may hold a comma
  assert.deepEqual(readFragment("pick=Red%2C%20Giants,Terrans,Terrans&me=Lyra",
    s, turns, places, races), []);
  assert.deepEqual([s.chosen, s.me], [[1, 0], 5]);
  assert.equal(writeFragment(s, turns, places, races, 5),
    "#turn=10&view=map&pick=Red%2C%20Giants,Terrans&race=" + heb + "&land=0");
  // a race lit or the player's race the history does not hold: none
  assert.deepEqual(readFragment("race=Krell&me=Krell&pick=%zz,Vega", s, turns,
    places, races), ["\u201cpick=%zz\u201d cannot be read",
    "this history holds no race named Krell"]);
  assert.deepEqual([s.race, s.me, s.chosen], [-1, -1, [3]]);
});

test("a planet without a number is linked by its place, a name escaped", () => {
  const s = fresh();
  s.pin = 2;
  s.hidden = { 2: true };
  const h = writeFragment(s, turns, places, races, -1);
  assert.equal(h, "#turn=10&view=map&pin=971.57,209.30&hide=" +
    encodeURIComponent(races[2].name));
  const back = fresh();
  assert.deepEqual(readFragment(h, back, turns, places, races), []);
  assert.equal(back.pin, 2);
  assert.deepEqual(back.hidden, { 2: true });
});

test("what cannot be read is left out key by key, with a note", () => {
  const s = fresh();
  const notes = readFragment("view=nowhere&pin=9&hide=,Krell,Terrans&" +
    "scale=odd&cmp=5&zoom=-1&x=1&y=1", s, turns, places, races);
  assert.deepEqual(s, { ...fresh(), hidden: { 0: true } });
  assert.deepEqual(notes, ["this history holds no planet 9",
    "this history holds no race named Krell"]);
  readFragment("pin=1.5&zoom=2&x=&y=1", s, turns, places, races);
  assert.equal(s.pin, -1);
  assert.equal(s.mapAt, null);
  // a part that is no escaped text: the others are still taken
  const t = fresh();
  assert.deepEqual(readFragment("#turn=%&view=events&pin=%E0%A4&hide=%zz,Terrans",
    t, turns, places, races),
  ["\u201cturn=%\u201d cannot be read", "\u201cpin=%E0%A4\u201d cannot be read",
    "\u201chide=%zz\u201d cannot be read"]);
  assert.equal(t.view, "events");
  assert.equal(t.k, 3);
  assert.equal(t.pin, -1);
  assert.deepEqual(t.hidden, { 0: true });
  // what the fragment does not say stays
  t.view = "races";
  readFragment("turn=abc", t, turns, places, races);
  assert.equal(t.view, "races");
  assert.equal(t.k, 3);
});
