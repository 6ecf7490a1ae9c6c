import assert from "node:assert/strict";
import { test } from "node:test";
import { readFragment, writeFragment } from "./fragment.mjs";

const turns = [3, 4, 6, 10];
const fresh = () => ({ k: 3, view: "map", pin: -1, hidden: {},
  scale: "linear", compare: null, mapAt: null });

test("a fragment read and written again", () => {
  const s = fresh();
  readFragment("#turn=5&view=races&pin=7&hide=2,0&scale=log&cmp=4" +
    "&zoom=2.5&x=10.25&y=-3", s, turns, 9, 3);
  assert.deepEqual(s, { k: 1, view: "races", pin: 7,
    hidden: { 0: true, 2: true }, scale: "log", compare: 4,
    mapAt: { zoom: 2.5, x: 10.25, y: -3 } });
  assert.equal(writeFragment(s, turns),
    "#turn=4&view=races&pin=7&hide=0,2&scale=log&cmp=4&zoom=2.5&x=10.25&y=-3");
  assert.equal(writeFragment(fresh(), turns), "#turn=10&view=map");
  assert.equal(writeFragment(fresh(), []), "#view=map");
});

test("values out of range are left out", () => {
  const s = fresh();
  readFragment("view=nowhere&pin=9&hide=,3,-1,1&scale=odd&cmp=5&zoom=-1&x=1&y=1",
    s, turns, 9, 3);
  assert.deepEqual(s, { k: 3, view: "map", pin: -1, hidden: { 1: true },
    scale: "linear", compare: null, mapAt: null });
  readFragment("pin=1.5&zoom=2&x=&y=1", s, turns, 9, 3);
  assert.equal(s.pin, -1);
  assert.equal(s.mapAt, null);
  // what the fragment does not say stays
  s.view = "events";
  readFragment("turn=abc", s, turns, 9, 3);
  assert.equal(s.view, "events");
  assert.equal(s.k, 3);
});
