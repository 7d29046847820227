// The page's line icons: the inner drawing of each 24 × 24 icon, keyed by name. `Icon` wraps a
// drawing in an <svg> with no fill, a 1.9 stroke in the current text colour and round caps
// and joins; a shape that is to be solid fills itself.

const SOLID = 'fill="currentColor" stroke="none"';
const SPEAKER = `<path ${SOLID} d="M3 9h3.5L11 5v14l-4.5-4H3z"/>`;
const BACK = '<path d="M12 3a9 9 0 1 1-9 9"/><path d="M15.5 1.5 12 3l2.5 3"/>';
const GAUGE = '<path d="M4.5 17a8.5 8.5 0 1 1 15 0"/>';

export const IconTable: Readonly<Record<string, string>> = Object.freeze({
  play: `<path ${SOLID} d="M7 4.5v15a1 1 0 0 0 1.5.86l12.5-7.5a1 1 0 0 0 0-1.72L8.5 3.64A1 1 0 0 0 7 4.5z"/>`,
  pause:
    `<rect ${SOLID} x="6" y="4" width="4" height="16" rx="1.2"/>` +
    `<rect ${SOLID} x="14" y="4" width="4" height="16" rx="1.2"/>`,
  back: BACK,
  forward: '<path d="M12 3a9 9 0 1 0 9 9"/><path d="M8.5 1.5 12 3 9.5 6"/>',
  volume: `${SPEAKER}<path d="M14.5 8.5a5 5 0 0 1 0 7"/><path d="M17.5 5.5a9.2 9.2 0 0 1 0 13"/>`,
  "volume-low": `${SPEAKER}<path d="M14.5 8.5a5 5 0 0 1 0 7"/>`,
  mute: `${SPEAKER}<path d="m15 9.5 5 5m0-5-5 5"/>`,
  fullscreen: '<path d="M4 9V5a1 1 0 0 1 1-1h4m6 0h4a1 1 0 0 1 1 1v4m0 6v4a1 1 0 0 1-1 1h-4m-6 0H5a1 1 0 0 1-1-1v-4"/>',
  "exit-fullscreen":
    '<path d="M9 4v4a1 1 0 0 1-1 1H4m16 0h-4a1 1 0 0 1-1-1V4m0 16v-4a1 1 0 0 1 1-1h4M4 15h4a1 1 0 0 1 1 1v4"/>',
  subs: '<rect x="3" y="5" width="18" height="14" rx="2.5"/><path d="M7 12h3m3 0h4M7 15.5h6m2 0h2"/>',
  audio:
    '<path d="M4 15v-3a8 8 0 0 1 16 0v3"/><rect x="3" y="14" width="4" height="6" rx="1.5"/>' +
    '<rect x="17" y="14" width="4" height="6" rx="1.5"/>',
  settings:
    '<circle cx="12" cy="12" r="6.2"/><circle cx="12" cy="12" r="2.4"/>' +
    '<path d="M12 2.8v3m0 12.4v3M2.8 12h3m12.4 0h3M5.5 5.5l2.1 2.1m8.8 8.8 2.1 2.1M5.5 18.5l2.1-2.1m8.8-8.8 2.1-2.1"/>',
  info: '<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.6v.1"/>',
  speed: `${GAUGE}<path d="m12 13 4-4.5"/><circle ${SOLID} cx="12" cy="13" r="1.4"/>`,
  folder: '<path d="M3 7.5a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2V17a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>',
  close: '<path d="M6 6l12 12M18 6 6 18"/>',
  check: '<path d="m5 12.5 4.5 4.5L19 7.5"/>',
  keyboard:
    '<rect x="2.5" y="6" width="19" height="12" rx="2"/>' +
    '<path d="M6.5 10h.01m3.5 0h.01m3.5 0h.01m3.5 0h.01M7.5 14h9"/>',
  plus: '<path d="M12 5v14M5 12h14"/>',
  minus: '<path d="M5 12h14"/>',
  up: '<path d="m6 15 6-6 6 6"/>',
  down: '<path d="m6 9 6 6 6-6"/>',
  "file-plus":
    '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/>' +
    '<path d="M12 11.5v6m-3-3h6"/>',
  alert: '<circle cx="12" cy="12" r="9"/><path d="M12 7.5V13m0 3.4v.1"/>',
  bolt: '<path d="M13 2.5 5 13.5h6l-1 8 8-11h-6z"/>',
  reset: BACK,
  "prev-file": `<path d="M6 5v14"/><path ${SOLID} d="M18 5.5v13L8.5 12z"/>`,
  "next-file": `<path ${SOLID} d="M6 5.5v13l9.5-6.5z"/><path d="M18 5v14"/>`,
  moon: '<path d="M20 14.5A8 8 0 1 1 9.5 4 6.5 6.5 0 0 0 20 14.5z"/>',
  picture:
    '<rect x="3" y="4.5" width="18" height="15" rx="2.5"/><circle cx="15.5" cy="9.5" r="1.6"/>' +
    '<path d="m3.5 17 5-5 4 4 2.5-2.5 5.5 5.5"/>',
  chapters: '<path d="M3 12h4m3 0h4m3 0h4M8.5 8v8m7-8v8"/>',
  lock: '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5v-3a4 4 0 0 1 8 0v3"/>',
  unlock: '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5v-3a4 4 0 0 1 7.7-1.5"/>',
  mini: `<rect x="2.5" y="4.5" width="19" height="15" rx="2.5"/><rect ${SOLID} x="12" y="12" width="7" height="5" rx="1"/>`,
  restore: '<rect x="3" y="5" width="18" height="14" rx="2.5"/><path d="m9.5 14.5 5.5-5.5M11 9h4v4"/>',
  more:
    `<circle ${SOLID} cx="6" cy="12" r="1.7"/><circle ${SOLID} cx="12" cy="12" r="1.7"/>` +
    `<circle ${SOLID} cx="18" cy="12" r="1.7"/>`,
  camera:
    '<path d="M4 8h3l1.7-2.5h6.6L17 8h3a1.5 1.5 0 0 1 1.5 1.5V18a1.5 1.5 0 0 1-1.5 1.5H4A1.5 1.5 0 0 1 2.5 18V9.5A1.5 1.5 0 0 1 4 8z"/>' +
    '<circle cx="12" cy="13.5" r="3.5"/>',
  slow: `${GAUGE}<path d="M12 13 7.5 10.5"/><circle ${SOLID} cx="12" cy="13" r="1.4"/>`,
  type: '<path d="M5 6.5V5h14v1.5M12 5v14m-3 0h6"/>',
  scissors:
    '<circle cx="6" cy="6.5" r="2.8"/><circle cx="6" cy="17.5" r="2.8"/>' +
    '<path d="M8.3 8.2 20 18.5M8.3 15.8 20 5.5"/>',
  "mark-in": '<path d="M8 4H5v16h3"/><path d="M10 12h10m-3.5-3.5L20 12l-3.5 3.5"/>',
  "mark-out": '<path d="M16 4h3v16h-3"/><path d="M14 12H4m3.5-3.5L4 12l3.5 3.5"/>',
  undo: '<path d="M9 14 4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>',
  trash:
    '<path d="M4 7h16M10 11v6m4-6v6M5.5 7l1 12a2 2 0 0 0 2 1.8h7a2 2 0 0 0 2-1.8l1-12"/>' +
    '<path d="M9 7V4.5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1V7"/>',
  keep: '<rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="m8 12.5 3 3 5.5-6"/>',
  gif:
    '<rect x="2" y="5" width="20" height="14" rx="3"/>' +
    '<path d="M9.5 9h-2A1.5 1.5 0 0 0 6 10.5v3A1.5 1.5 0 0 0 7.5 15h2v-3H8"/>' +
    '<path d="M12.5 9v6m3 0V9H19m-3.5 3h3"/>',
  film:
    '<rect x="3" y="3" width="18" height="18" rx="2.5"/>' +
    '<path d="M7.5 3v18m9-18v18M3 8h4.5M3 12h4.5M3 16h4.5m9-8H21m-4.5 4H21m-4.5 4H21"/>',
  split:
    '<path d="M12 4v8m0 0H8.5A3.5 3.5 0 0 0 5 15.5V19m7-7h3.5a3.5 3.5 0 0 1 3.5 3.5V19"/>' +
    '<path d="M2.5 16.5 5 19l2.5-2.5m9 0L19 19l2.5-2.5"/>',
  join:
    '<path d="M5 5v3.5A3.5 3.5 0 0 0 8.5 12H12m7-7v3.5a3.5 3.5 0 0 1-3.5 3.5H12m0 0v8"/>' +
    '<path d="m9 17 3 3 3-3"/>',
  rotate:
    '<rect x="3.5" y="10" width="10" height="10" rx="1.5"/>' +
    '<path d="M10 4.5h3.5a6 6 0 0 1 6 6V14"/><path d="m16.5 11.5 3 3 3-3"/>',
  music:
    '<path d="M9 18V5.5l11-2V16"/><circle cx="6.5" cy="18" r="2.5"/><circle cx="17.5" cy="16" r="2.5"/>',
  save:
    '<path d="M5 3.5h11l4.5 4.5v11a1.5 1.5 0 0 1-1.5 1.5H5A1.5 1.5 0 0 1 3.5 19V5A1.5 1.5 0 0 1 5 3.5z"/>' +
    '<path d="M7.5 3.5v5h8v-5M7.5 20.5v-6h9v6"/>',
  eye:
    '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/>' +
    '<circle cx="12" cy="12" r="3"/>',
  list: '<path d="M4 6h.01M4 12h.01M4 18h.01M8.5 6H20M8.5 12H20M8.5 18H20"/>',
  "frame-back": '<path fill="currentColor" d="M14 6v12l-8.5-6z"/><path d="M18.5 6v12"/>',
  "frame-fwd": '<path fill="currentColor" d="M10 6v12l8.5-6z"/><path d="M5.5 6v12"/>',
});

export type IconName = keyof typeof IconTable;

/** The drawing of an icon, or the empty text for a name that is not in the table. */
export function iconMarkup(name: string): string {
  return Object.hasOwn(IconTable, name) ? IconTable[name] : "";
}
