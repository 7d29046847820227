// The labels of a probed file's streams in the editor: title, language, codec and channels.
// The editor's tables are its own, apart from the player's track labels.

import type { StreamInfo } from "../bridge/records";

const DOT = " \u00b7 ";

export const StreamCodecNames: Readonly<Record<string, string>> = Object.freeze({
  aac: "AAC",
  ac3: "Dolby Digital",
  eac3: "Dolby Digital Plus",
  dts: "DTS",
  truehd: "Dolby TrueHD",
  mp3: "MP3",
  mp2: "MP2",
  opus: "Opus",
  vorbis: "Vorbis",
  flac: "FLAC",
  alac: "ALAC",
  vp9: "VP9",
  subrip: "SRT",
  ass: "ASS",
  ssa: "SSA",
  webvtt: "WebVTT",
  mov_text: "MP4 text",
  hdmv_pgs_subtitle: "PGS (picture)",
  dvd_subtitle: "DVD (picture)",
  dvb_subtitle: "DVB (picture)",
  wmav2: "WMA",
  h264: "H.264",
  hevc: "HEVC",
  av1: "AV1",
});

export const StreamLanguageNames: Readonly<Record<string, string>> = Object.freeze({
  eng: "English", en: "English",
  ben: "Bengali", bn: "Bengali",
  hin: "Hindi", hi: "Hindi",
  spa: "Spanish", es: "Spanish",
  fre: "French", fra: "French", fr: "French",
  ger: "German", deu: "German", de: "German",
  jpn: "Japanese", ja: "Japanese",
  kor: "Korean", ko: "Korean",
  chi: "Chinese", zho: "Chinese", zh: "Chinese",
  ita: "Italian", it: "Italian",
  por: "Portuguese", pt: "Portuguese",
  rus: "Russian", ru: "Russian",
  ara: "Arabic", ar: "Arabic",
  tam: "Tamil", ta: "Tamil",
  tel: "Telugu", te: "Telugu",
  urd: "Urdu", ur: "Urdu",
  mar: "Marathi", mr: "Marathi",
});

export function streamCodecName(codec: string): string {
  if (Object.hasOwn(StreamCodecNames, codec)) return StreamCodecNames[codec];
  if (codec.startsWith("pcm_")) return "PCM";
  return codec.toUpperCase();
}

export function streamLanguageName(code: string): string {
  const lower = code.toLowerCase();
  return Object.hasOwn(StreamLanguageNames, lower) ? StreamLanguageNames[lower] : code;
}

function channelsLabel(n: number): string {
  if (n === 2) return "stereo";
  if (n === 1) return "mono";
  return `${n} ch`;
}

/** "Commentary · English · Dolby Digital · 6 ch": the parts a stream has, the language once. */
export function streamLabel(stream: Pick<StreamInfo, "kind" | "codec" | "lang" | "title" | "channels">): string {
  const parts: string[] = [];
  const title = stream.title ?? "";
  if (title) parts.push(title);
  if (stream.lang && stream.lang !== "und") {
    const language = streamLanguageName(stream.lang);
    if (language.toLowerCase() !== title.toLowerCase()) parts.push(language);
  }
  const codec = streamCodecName(stream.codec);
  if (codec) parts.push(codec);
  if (stream.kind === "audio" && stream.channels !== null && stream.channels > 0) {
    parts.push(channelsLabel(stream.channels));
  }
  return parts.join(DOT);
}
