#!/usr/bin/env bash
# Every C++ file as the repository's .clang-format lays it out; names each one that is not.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
