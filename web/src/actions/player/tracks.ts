// Choosing among the engine's tracks of one kind, shared by the subtitle and the sound actions.

export const trackById = <T extends { id: number }>(tracks: readonly T[], id: number | string): T | undefined =>
  tracks.find((track) => String(track.id) === String(id));

/** The entry after current in list, wrapping; the first when current is not in it. */
export function nextInList<T>(list: readonly T[], current: T): T {
  return list[(list.indexOf(current) + 1) % list.length];
}
