// The job strip's line: what the running export makes and how far it is.

import type { ExportKind } from "../bridge/records";
import { round } from "../format";
import type { ExportJob } from "./store.svelte";

export const JobLabels: Readonly<Record<ExportKind, string>> = Object.freeze({
  video: "Saving the edited video",
  audio: "Saving the sound",
  split: "Splitting the video",
  join: "Joining the videos",
  gif: "Making the GIF",
  clip: "Making the clip",
});

/** The job's percentage, or null while its progress can't be measured. */
export function jobPercent(progress: number): number | null {
  return progress >= 0 ? round(Math.min(1, progress) * 100) : null;
}

/**
 * The line in two parts, the second one unit that never breaks (the percentage with its dash):
 * ["Splitting the video ", "\u2013 42 %"], ["Making the clip…", ""], or ["Cancelling…", ""].
 */
export function jobTextParts(job: ExportJob): [string, string] {
  if (job.cancelling) return ["Cancelling…", ""];
  const label = JobLabels[job.kind] ?? JobLabels.video;
  const percent = jobPercent(job.progress);
  return percent === null ? [`${label}…`, ""] : [`${label} `, `\u2013 ${percent} %`];
}


export function jobIcon(kind: ExportKind): string {
  if (kind === "gif") return "gif";
  if (kind === "clip") return "film";
  return "save";
}
