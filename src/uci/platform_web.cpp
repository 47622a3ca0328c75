// Web input, for the engine in a Web Worker. The worker script owns the input queue and exposes
// it as Module.quellarkInput: read(view) fills a byte view and returns the count (0 at the end of
// input), waiting() tells whether bytes or the end of input are there.
//
// Three builds of this layer. By default the page writes into a SharedArrayBuffer ring and the
// read blocks in Atomics.wait, so the engine never returns to the worker's event loop. With
// QUELLARK_WEB_SUSPENDING the commands arrive as worker messages instead: the read suspends the
// program until they come, and the pending test lets the event loop run at most every 10 ms so
// that a "stop" can arrive during a search. The suspension is Asyncify's with
// QUELLARK_WEB_ASYNCIFY; otherwise the worker wraps the imports web_read and web_yield, whose
// JavaScript returns promises, as the browser's suspending imports (JSPI), and the export main as
// a promising one, which costs the search nothing.
#include <emscripten.h>

#include "uci/platform.h"

namespace {

#ifdef QUELLARK_WEB_ASYNCIFY
EM_ASYNC_JS(long, web_read, (char* buffer, unsigned long capacity), {
    return await Module.quellarkInput.read(HEAPU8.subarray(buffer, buffer + capacity));
});
EM_ASYNC_JS(void, web_yield, (), { await Module.quellarkInput.yield(); });
#else
EM_JS(long, web_read, (char* buffer, unsigned long capacity), {
    return Module.quellarkInput.read(HEAPU8.subarray(buffer, buffer + capacity));
});
#ifdef QUELLARK_WEB_SUSPENDING
EM_JS(void, web_yield, (), { return Module.quellarkInput.yield(); });
#endif
#endif
#ifdef QUELLARK_WEB_SUSPENDING
EM_JS(int, web_yield_due, (), { return Module.quellarkInput.yieldDue() ? 1 : 0; });
#endif
EM_JS(int, web_waiting, (), { return Module.quellarkInput.waiting() ? 1 : 0; });

}  // namespace

namespace quellark {

long platform_read(char* buffer, unsigned long capacity) { return web_read(buffer, capacity); }

bool platform_input_waiting() {
#ifdef QUELLARK_WEB_SUSPENDING
    if (web_yield_due()) web_yield();
#endif
    return web_waiting() != 0;
}

}  // namespace quellark
