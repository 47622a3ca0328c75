# The WebAssembly build (the wasm preset, Debian's emscripten). Three builds of the engine for a
# Web Worker, the same program with three input layers:
#   quellark.js           commands through a SharedArrayBuffer ring (needs cross-origin isolation)
#   quellark-jspi.js      commands as worker messages, the program suspended by the browser (any
#                         page of a browser with JavaScript Promise Integration)
#   quellark-fallback.js  commands as worker messages, through Asyncify (any page)
# and quellark-bench.js and quellark-perft.js for node, with the POSIX input layer.
# quellark-bench-web.js is the bench for a worker.
# The worker calls main itself (through ccall, which awaits an Asyncify main), so that it learns
# the exit status of every build alike.

# Clang's default inlining leaves make_move, unmake_move and the piece generators out of line,
# which costs more in WebAssembly than natively (each call sets up a frame on the shadow stack, and
# V8 keeps fewer values in registers across it). A higher threshold takes them in: 14% fewer
# instructions per node under node (749 to 644), nothing more beyond 1000. The board's sources
# take it in every build, the search and the command layer in all but the fallback (see there).
set(web_inlining -mllvm -inline-threshold=1000)
get_target_property(board_sources quellark_board SOURCES)
set_source_files_properties(${board_sources} PROPERTIES COMPILE_OPTIONS "${web_inlining}")
foreach(library quellark_search quellark_uci)
    target_compile_options(${library} PRIVATE ${web_inlining})
endforeach()

set(web_common_link_options -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createQuellark -sENVIRONMENT=worker
    -sINVOKE_RUN=0 "-sEXPORTED_RUNTIME_METHODS=['ccall']")

add_executable(quellark src/main.cpp src/uci/platform_web.cpp)
target_link_libraries(quellark PRIVATE quellark_uci)
target_link_options(quellark PRIVATE ${web_common_link_options})
quellark_options(quellark)

# The shared build's search with the message input and no instrumentation: the worker wraps its
# input imports and main at instantiation (engine-host.js) for the browser to suspend, and finds
# them by name. Linking emscripten's library for looking exports up by name (-lexports.js) keeps
# the wasm's import and export names unminified; nothing of that library is used or linked in.
add_executable(quellark-jspi src/main.cpp src/uci/platform_web.cpp)
target_link_libraries(quellark-jspi PRIVATE quellark_uci)
target_compile_definitions(quellark-jspi PRIVATE QUELLARK_WEB_SUSPENDING)
target_link_options(quellark-jspi PRIVATE ${web_common_link_options} -lexports.js)
quellark_options(quellark-jspi)

# The fallback compiles the libraries' sources itself, so that its search keeps clang's default
# inlining: Asyncify rewrites every function that can be on the stack at a yield, the search's
# own, and the more code is inlined into them, the more it rewrites. Instructions per node of a
# bench built like the fallback, under node: 894 with the search's inlining, 868 with the default,
# 858 with the board's alone.
set(fallback_sources src/main.cpp src/uci/platform_web.cpp)
foreach(library quellark_board quellark_search quellark_uci)
    get_target_property(library_sources ${library} SOURCES)
    list(APPEND fallback_sources ${library_sources})
endforeach()
add_executable(quellark-fallback ${fallback_sources})
target_include_directories(quellark-fallback PRIVATE src)
target_compile_definitions(quellark-fallback PRIVATE QUELLARK_WEB_SUSPENDING QUELLARK_WEB_ASYNCIFY)
target_link_options(quellark-fallback PRIVATE ${web_common_link_options}
    -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['web_read','web_yield']"
    # Asyncify instruments what can be on the stack when the program suspends: by default every
    # function with an indirect call, printf's and operator new's included. Here indirect calls
    # count only in the add-list, the callers of the search's poll and release hooks (main holds
    # the go command; think is listed for builds that do not inline it). Renaming them breaks
    # "stop" in this build, which the browser behaviour tests catch.
    -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_ADD=['main','*think*','*search_node*','*quiesce*']"
    # A yield saves the locals of every frame of the search, the deepest line 64 plies and its
    # captures; the default 4 KB would overflow there.
    -sASYNCIFY_STACK_SIZE=262144
    # Asyncify runs after binaryen's optimiser; a second round over its output takes about 1% of
    # the instructions per node back.
    -sBINARYEN_EXTRA_PASSES=-O3)
quellark_options(quellark-fallback)

target_sources(quellark-bench PRIVATE src/uci/platform_posix.cpp)
foreach(tool quellark-bench quellark-perft)
    target_link_options(${tool} PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1)
endforeach()

# The bench for a browser's worker, to hold the browser to the same signature and to time it.
add_executable(quellark-bench-web tools/bench.cpp src/uci/platform_posix.cpp)
target_link_libraries(quellark-bench-web PRIVATE quellark_uci)
target_link_options(quellark-bench-web PRIVATE -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createQuellarkBench
    -sENVIRONMENT=worker -sINVOKE_RUN=0 "-sEXPORTED_RUNTIME_METHODS=['callMain']")
quellark_options(quellark-bench-web)

if(QUELLARK_TESTS)
    enable_testing()
    add_subdirectory(tests/wasm)
endif()
