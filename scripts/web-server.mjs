// Serves a folder (the built page, build-web/site) on 127.0.0.1, for scripts/web and the page's
// tests. `node scripts/web-server.mjs DIR [PORT]` serves until stopped; the module's serve()
// returns the running server and its address. Ports 8600-8699; the first free one is taken.
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};
export const FIRST_PORT = 8600;
export const LAST_PORT = 8699;

function handler(root) {
  return (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    let file = normalize(join(root, path));
    // Nothing outside the folder is served.
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, "index.html");
      const size = statSync(file).size;
      response.writeHead(200, {
        "Content-Type": TYPES[extname(file)] || "application/octet-stream",
        "Content-Length": size,
        "Cache-Control": "no-cache",
      });
      if (request.method === "HEAD") response.end();
      else createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    }
  };
}

function listen(server, port) {
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", fail);
      done();
    });
  });
}

/// Serves `dir` on the first free port from `port` to LAST_PORT; resolves to { server, url }.
export async function serve(dir, port = FIRST_PORT) {
  const root = resolve(dir);
  const server = createServer(handler(root));
  for (let p = port; p <= LAST_PORT; ++p) {
    try {
      await listen(server, p);
      return { server, url: `http://127.0.0.1:${p}/` };
    } catch (e) {
      if (e.code !== "EADDRINUSE") throw e;
    }
  }
  throw new Error(`no free port from ${port} to ${LAST_PORT}`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node scripts/web-server.mjs DIR [PORT]");
    process.exit(2);
  }
  const { server, url } = await serve(dir, port ? Number(port) : FIRST_PORT);
  console.log(`web: Brush Clash is served at ${url} (Ctrl-C stops it)`);
  const stop = () => server.close(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}
