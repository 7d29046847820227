// A tiny static server for the built page on 127.0.0.1, standing in for the program's asset
// scheme: the same Content-Security-Policy header on HTML pages, explicit types, and the same
// fallbacks for a path it does not have (path + ".html", path + "/index.html", "index.html").

import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".json": "application/json",
};

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

/** Serves `root`; resolves with { url, close }. */
export async function serve(root, csp) {
  const rootPrefix = normalize(root + sep);

  async function resolveFile(urlPath) {
    let decoded;
    try {
      decoded = decodeURIComponent(urlPath);
    } catch {
      decoded = "/";
    }
    const trimmed = decoded.replace(/^\/+/, "");
    const candidates = trimmed === "" ? ["index.html"] : [trimmed, `${trimmed}.html`, `${trimmed}/index.html`, "index.html"];
    for (const candidate of candidates) {
      const full = normalize(join(root, candidate));
      if (!full.startsWith(rootPrefix)) continue;
      if (await isFile(full)) return full;
    }
    return normalize(join(root, "index.html"));
  }

  const server = createServer(async (request, response) => {
    try {
      const url = new URL(request.url ?? "/", "http://127.0.0.1");
      const file = await resolveFile(url.pathname);
      const body = await readFile(file);
      const type = TYPES[extname(file)] ?? "application/octet-stream";
      const headers = { "Content-Type": type, "Cache-Control": "no-store" };
      if (file.endsWith(".html")) headers["Content-Security-Policy"] = csp;
      response.writeHead(200, headers);
      response.end(body);
    } catch (failure) {
      response.writeHead(500, { "Content-Type": "text/plain" });
      response.end(String(failure));
    }
  });

  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
