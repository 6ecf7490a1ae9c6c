// Builds the page's data document as annatlas writes it, for the tests of
// the modules: planet rows as masks of the fields that differ from the
// planet's previous row, fields in any order the test asks for.
import { PLACE_FIELDS, PLANET_FIELDS, RACE_FIELDS,
  SHIP_FIELDS } from "../decode.mjs";

const PLANET_DEFAULTS = { name: 0, size: 0, population: 0, industry: 0,
  resources: 0, producing: 0, capital: 0, materials: 0, colonists: 0,
  owner: -1 };
const RACE_DEFAULTS = { drive: 100, weapons: 100, shields: 100, cargo: 100,
  population: 0, industry: 0, planets: 0, relation: 2, votes: 0, full: 0 };

// blocks: [{turn, planets: [{at, ...values}], races: [{race, ...values}]}]
// with `at` a place's number and `race` a race's; places: [[id, x, y]];
// names: texts; races: [[name number, colour]]. `order` gives the field
// lists their order (by default the writer's).
export function atlasDoc({ blocks, places, names, races, player = "",
  order = {} }) {
  const placeFields = order.place || PLACE_FIELDS;
  const planetFields = order.planet || PLANET_FIELDS;
  const raceFields = order.race || RACE_FIELDS;
  const shipFields = order.ship || SHIP_FIELDS;
  const last = new Map();
  const outBlocks = blocks.map((b) => {
    const rows = [];
    for (const row of b.planets) {
      const full = { ...PLANET_DEFAULTS, ...(last.get(row.at) || {}), ...row };
      const before = last.get(row.at);
      let mask = 0;
      const values = [];
      planetFields.forEach((f, i) => {
        if (!before || before[f] !== full[f]) {
          mask |= 1 << i;
          values.push(full[f]);
        }
      });
      last.set(row.at, full);
      rows.push(row.at, mask, ...values);
    }
    const raceRows = [];
    for (const r of b.races || []) {
      const full = { ...RACE_DEFAULTS, ...r, name: r.race };
      for (const f of raceFields) raceRows.push(full[f]);
    }
    return [b.turn, rows, raceRows];
  });
  const place = (p) => placeFields.map((f) => p[PLACE_FIELDS.indexOf(f)]);
  return {
    format: 1, title: "t", game: "g", player, form: "communicator",
    place_fields: placeFields, planet_fields: planetFields,
    race_fields: raceFields, ship_fields: shipFields,
    blocks: outBlocks, ships: [], names, races, places: places.map(place),
    counts: [blocks.length, 0, 0, 0], summary: {}, lacking: {},
  };
}
