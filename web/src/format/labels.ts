// Fixed label tables of the page.

export const SubtitleExtensions: readonly string[] = Object.freeze([
  "srt", "ass", "ssa", "vtt", "sub", "idx", "sup", "smi", "sami", "lrc",
]);

/** The same list, in the same order, as the native side's list for previous and next video. */
export const videoExtensionList: readonly string[] = Object.freeze([
  "mp4", "m4v", "mkv", "webm", "avi", "mov", "wmv", "asf", "flv", "f4v", "ts", "m2ts", "mts",
  "m2t", "tp", "trp", "mpg", "mpeg", "mpe", "m2v", "vob", "3gp", "3g2", "ogv", "ogm", "divx",
  "xvid", "rm", "rmvb", "dv", "mxf", "y4m", "hevc", "h265", "265", "h264", "264",
]);

/** The sound files the player plays, for the dialogs that choose them. */
export const soundExtensionList: readonly string[] = Object.freeze([
  "mp3", "m4a", "aac", "flac", "wav", "ogg", "opus", "wma", "ac3", "mka",
]);

export const DeinterlaceLabels: Readonly<Record<string, string>> = Object.freeze({
  auto: "Automatic",
  yes: "On",
  no: "Off",
});

export const LanguageNames: Readonly<Record<string, string>> = Object.freeze({
  en: "English", eng: "English",
  bn: "Bengali", ben: "Bengali",
  hi: "Hindi", hin: "Hindi",
  ta: "Tamil", tam: "Tamil",
  te: "Telugu", tel: "Telugu",
  ur: "Urdu", urd: "Urdu",
  es: "Spanish", spa: "Spanish",
  fr: "French", fre: "French", fra: "French",
  de: "German", ger: "German", deu: "German",
  ja: "Japanese", jpn: "Japanese",
  ko: "Korean", kor: "Korean",
  zh: "Chinese", chi: "Chinese", zho: "Chinese",
  ar: "Arabic", ara: "Arabic",
  ru: "Russian", rus: "Russian",
  und: "",
});

export const CodecNames: Readonly<Record<string, string>> = Object.freeze({
  subrip: "SRT",
  ass: "ASS",
  ssa: "SSA",
  webvtt: "WebVTT",
  mov_text: "MP4 text",
  hdmv_pgs_subtitle: "PGS image",
  dvd_subtitle: "DVD image",
  dvb_subtitle: "DVB image",
  aac: "AAC",
  ac3: "AC-3",
  eac3: "E-AC-3",
  dts: "DTS",
  mp3: "MP3",
  mp2: "MP2",
  opus: "Opus",
  vorbis: "Vorbis",
  flac: "FLAC",
  truehd: "TrueHD",
  pcm_s16le: "PCM",
  wmav2: "WMA",
});
