// What the native probe answers for a test file: by default a 60 s video with one picture
// and one stereo sound stream.

import type { MediaInfo, StreamInfo } from "../../src/bridge/records";

export const VIDEO_STREAM: StreamInfo = {
  index: 0, kind: "video", codec: "h264", lang: null, title: null, channels: null, sampleRate: null, width: 640,
  height: 360, bitRate: null, hasBFrames: false, attachedPic: false, rotationCw: 0,
};

export const SOUND_STREAM: StreamInfo = {
  index: 1, kind: "audio", codec: "aac", lang: null, title: null, channels: 2, sampleRate: 48000, width: null,
  height: null, bitRate: null, hasBFrames: false, attachedPic: false, rotationCw: 0,
};

export function mediaInfo(path: string, over: Partial<MediaInfo> = {}): MediaInfo {
  return { path, format: "matroska,webm", start: 0, duration: 60, streams: [VIDEO_STREAM, SOUND_STREAM], raw: false, ...over };
}
