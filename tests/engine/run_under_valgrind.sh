#!/bin/sh
# Runs the scripted engine session with the engine under valgrind memcheck; any error or leak
# makes valgrind exit 99, which fails the session's exit-status check. Skipped (77) without valgrind.
# usage: run_under_valgrind.sh ENGINE_TESTS ENGINE
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed: skipped"; exit 77; }
QUELLARK_ENGINE="valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect $2"
export QUELLARK_ENGINE
exec "$1" --gtest_filter='EngineSession.*'
