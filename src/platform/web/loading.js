// The program's download, its progress on the start button, and a plain message on the
// page when it cannot run: corvanta.wasm missing or damaged, the download broken off, a
// browser without WebAssembly. Runs after page.js, before the program is fetched.
//
// The download is read here (Module.instantiateWasm) so that its bytes can be counted;
// it is still compiled as it arrives, and the server's content type does not matter.
// The progress is told in bytes sent: the build writes corvanta.wasm's size into the page
// (<meta name="corvanta-program-bytes">), so that a compressed transfer, whose stream
// gives the bytes unpacked, is counted as the share of the file arrived, in the server's
// bytes when it says how many it sends.
//
// window.corvanta gains:
//   loaded       bytes of corvanta.wasm received so far (unpacked)
//   loadTotal    corvanta.wasm's size, from the page or from an uncompressed transfer
//   sent         bytes the server sent so far, where it says its length (else null)
//   failure      why the program cannot run (state 'failed'), or null
(function () {
  const page = window.corvanta;
  const button = document.getElementById('start');
  const message = document.getElementById('load-message');
  const kProgram = 'corvanta.wasm';
  page.loaded = 0;
  page.loadTotal = null;
  page.sent = null;
  page.failure = null;
  const stamp = document.querySelector('meta[name="corvanta-program-bytes"]');
  const programBytes = stamp ? Number(stamp.content) : 0;
  let sentTotal = 0;  // the server's Content-Length, 0 when it gives none

  function fail(text) {
    if (page.failure) return;
    page.state = 'failed';
    page.failure = text;
    button.hidden = true;
    message.textContent = text;
    message.hidden = false;
  }
  const kMend = ' Whoever runs this site: put corvanta.wasm, as make web builds it, beside corvanta.html.';

  function showProgress() {
    if (page.state !== 'loading') return;
    const kb = (n) => Math.round(n / 1000);
    if (!page.loadTotal) {
      button.textContent = `Loading\u2026 ${kb(page.loaded)} KB`;
      return;
    }
    const share = Math.min(1, page.loaded / page.loadTotal);
    page.sent = sentTotal ? Math.round(share * sentTotal) : null;
    button.textContent = `Loading\u2026 ${Math.floor(100 * share)}%` +
      (sentTotal ? ` (${kb(page.sent)} of ${kb(sentTotal)} KB)` : '');
  }

  // The response's body as a stream that counts what passes.
  function counted(response) {
    const reader = response.body.getReader();
    return new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        page.loaded += value.byteLength;
        showProgress();
        controller.enqueue(value);
      },
      cancel(reason) { return reader.cancel(reason); },
    });
  }

  async function instantiate(imports) {
    // A page opened from the disk cannot fetch its program: the browser refuses it.
    if (location.protocol === 'file:') {
      throw new Error('The magazine must be served over HTTP, not opened from the disk: run make serve, or ' +
        'python3 -m http.server in this folder, and open http://localhost:8000/corvanta.html.');
    }
    let response;
    try {
      response = await fetch(kProgram, { credentials: 'same-origin' });
    } catch {
      throw new Error('The magazine could not be downloaded: the connection failed. Reload the page to try again.');
    }
    if (!response.ok) {
      throw new Error(`The magazine could not be loaded: ${kProgram} is missing from the server ` +
        `(HTTP ${response.status}).` + kMend);
    }
    const length = Number(response.headers.get('Content-Length'));
    const packed = Boolean(response.headers.get('Content-Encoding'));
    if (length > 0) sentTotal = length;
    page.loadTotal = programBytes > 0 ? programBytes : (!packed && length > 0 ? length : null);
    showProgress();
    try {
      if (response.body && typeof WebAssembly.instantiateStreaming === 'function') {
        const stream = new Response(counted(response), { headers: { 'Content-Type': 'application/wasm' } });
        return await WebAssembly.instantiateStreaming(stream, imports);
      }
      const bytes = await response.arrayBuffer();
      page.loaded = bytes.byteLength;
      return await WebAssembly.instantiate(bytes, imports);
    } catch (error) {
      if (error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError) {
        throw new Error(`The magazine could not be loaded: ${kProgram} is damaged or from another build ` +
          `(${error.message}).` + kMend);
      }
      throw new Error('The magazine could not be downloaded: the transfer broke off. Reload the page to try again.');
    }
  }

  // Without WebAssembly the runtime is never given a program: it waits, and nothing throws.
  // (The runtime aborts at once where it finds no WebAssembly object, by throwing one of its
  // errors: a stand-in with the error types alone lets it wait instead.)
  const noWebAssembly = typeof WebAssembly !== 'object';
  if (noWebAssembly) {
    fail('This browser cannot run the magazine: it has no WebAssembly (or it is switched off). ' +
      'Any current Firefox, Chrome, Edge or Safari has it.');
    window.WebAssembly = { RuntimeError: Error, CompileError: Error, LinkError: Error };
  }
  Module.instantiateWasm = function (imports, receive) {
    if (noWebAssembly) return {};
    instantiate(imports).then(function (result) { receive(result.instance, result.module); },
      function (error) { fail(error.message); });
    return {};
  };
  // Whatever else stops the program before its start (the runtime's own abort).
  Module.onAbort = function (what) {
    if (page.state === 'loading') fail(`The magazine could not be started (${what}). Reload the page to try again.`);
  };
  const ready = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    if (page.failure) return;
    ready();
  };
})();
