// Chapter functions over the engine's chapter list (in order of time).

export interface ChapterLike {
  time: number;
  title?: unknown;
}

/** The last chapter that starts at or before the position; -1 when none does. */
export function currentChapterIndex(chapters: readonly ChapterLike[], position: number): number {
  let index = -1;
  for (let i = 0; i < chapters.length; i++) {
    if (chapters[i].time <= position + 0.001) index = i;
  }
  return index;
}

export function chapterTitle(chapters: readonly ChapterLike[], index: number): string {
  if (!Number.isInteger(index) || index < 0 || index >= chapters.length) return "";
  const title = chapters[index].title;
  const trimmed = typeof title === "string" ? title.trim() : "";
  return trimmed || `Chapter ${index + 1}`;
}

/**
 * Where a chapter step goes: the next chapter, the start of the current one (when more than
 * 5 s into it), the previous one, -1 for the beginning of the file, or null for nowhere.
 */
export function chapterStepTarget(
  chapters: readonly ChapterLike[],
  current: number,
  position: number,
  direction: number,
): number | null {
  if (chapters.length === 0) return null;
  if (direction > 0) return current >= chapters.length - 1 ? null : current + 1;
  if (current >= 0 && current < chapters.length && position - chapters[current].time > 5) return current;
  return current - 1 < 0 ? -1 : current - 1;
}
