import assert from "node:assert/strict";
import { test } from "node:test";
import { readFragment, writeFragment } from "./fragment.mjs";

const turns = [3, 4, 6, 10];
const fresh = () => ({ k: 3, view: "map", pin: -1, hidden: {},
  scale: "linear", compare: null, mapAt: null, me: -1, chosen: [],
  race: -1, land: true });

test("a fragment read and written again", () => {
  const s = fresh();
  readFragment("#turn=5&view=races&pin=7&hide=2,0&scale=log&cmp=4" +
    "&zoom=2.5&x=10.25&y=-3", s, turns, 9, 3);
  assert.deepEqual(s, { k: 1, view: "races", pin: 7,
    hidden: { 0: true, 2: true }, scale: "log", compare: 4,
    mapAt: { zoom: 2.5, x: 10.25, y: -3 }, me: -1, chosen: [], race: -1,
    land: true });
  assert.equal(writeFragment(s, turns, 5, -1),
    "#turn=4&view=races&pin=7&hide=0,2&scale=log&cmp=4&zoom=2.5&x=10.25&y=-3");
  assert.equal(writeFragment(fresh(), turns, 5, -1), "#turn=10&view=map");
  assert.equal(writeFragment(fresh(), [], 0, -1), "#view=map");
});

test("races shown, chosen and lit, the player's race, the territories", () => {
  const s = fresh();
  // of 6 races, 2 and 4 shown: the link names them, not the 4 hidden
  readFragment("show=4,2,9&pick=4,2&race=2&me=4&land=0", s, turns, 9, 6);
  assert.deepEqual([s.hidden, s.chosen, s.race, s.me, s.land],
    [{ 0: true, 1: true, 3: true, 5: true }, [4, 2], 2, 4, false]);
  assert.equal(writeFragment(s, turns, 6, -1),
    "#turn=10&view=map&show=2,4&me=4&pick=4,2&race=2&land=0");
  // the data's own player is not written; a page that chose none says so
  assert.equal(writeFragment(s, turns, 6, 4),
    "#turn=10&view=map&show=2,4&pick=4,2&race=2&land=0");
  s.me = -1;
  assert.equal(writeFragment(s, turns, 6, 4),
    "#turn=10&view=map&show=2,4&me=-1&pick=4,2&race=2&land=0");
  readFragment("me=-1&hide=", s, turns, 9, 6);
  assert.deepEqual([s.me, s.hidden], [-1, {}]);
});

test("values out of range are left out", () => {
  const s = fresh();
  readFragment("view=nowhere&pin=9&hide=,3,-1,1&scale=odd&cmp=5&zoom=-1&x=1&y=1",
    s, turns, 9, 3);
  assert.deepEqual(s, { ...fresh(), hidden: { 1: true } });
  readFragment("pin=1.5&zoom=2&x=&y=1", s, turns, 9, 3);
  assert.equal(s.pin, -1);
  assert.equal(s.mapAt, null);
  // what the fragment does not say stays
  s.view = "events";
  readFragment("turn=abc", s, turns, 9, 3);
  assert.equal(s.view, "events");
  assert.equal(s.k, 3);
});
