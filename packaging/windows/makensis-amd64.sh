#!/bin/sh
# makensis for a 64-bit installer: Debian's NSIS makes 32-bit ones unless told otherwise, and
# CPack has no setting that reaches makensis whole.
exec makensis "-XTarget amd64-unicode" "$@"
