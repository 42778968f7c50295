#!/usr/bin/env bash
# Installs the build into a prefix of its own, other than the configured one, and renders and
# sets text from a program placed there: it must load the renderer and font modules installed
# beside it, also when
# started through a link (one inside the build tree too), never the build tree's; a program
# elsewhere, with no module beside it, must say that the renderer could not be loaded and why.
# Arguments: the build folder and the rendering program (render_probe).
set -euo pipefail
build=$(realpath "$1")
probe=$(realpath "$2")
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/plivane-install.XXXXXX")")
links=$(mktemp -d "$build/install-links.XXXXXX")
trap 'rm -rf "$work" "$links"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Runs a program and checks that the module it rendered with lies in the folder given.
renders_with() {
  local out
  out=$("$1" 2>&1) || fail "$1 did not render: $out"
  local module
  module=$(sed -n 's/^module: //p' <<<"$out")
  [[ "$(realpath "$module")" == "$2"/* ]] || fail "$1 rendered with '$module', not one in $2"
  local fonts
  fonts=$(sed -n 's/^fonts: //p' <<<"$out")
  [[ -n "$fonts" && "$(realpath "$fonts")" == "$2"/* ]] || fail "$1 set text with '$fonts', not one in $2"
  echo "ok: $1 -> $module, $fonts"
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "the install into $prefix failed"
module=$(find "$prefix" -name 'libplivane_render.so')
[[ -n "$module" ]] || fail "no renderer module was installed under $prefix"
[[ -n "$(find "$prefix" -name 'libplivane_fonts.so')" ]] || fail "no font module was installed under $prefix"
for f in bin/plivane bin/plivane-uninstall; do [[ -x "$prefix/$f" ]] || fail "$f was not installed"; done

cp "$probe" "$prefix/bin/render_probe"
renders_with "$prefix/bin/render_probe" "$prefix"

mkdir "$work/links"
ln -s "$prefix/bin/render_probe" "$work/links/render_probe"
renders_with "$work/links/render_probe" "$prefix"
ln -s "$prefix/bin/render_probe" "$links/render_probe"
renders_with "$links/render_probe" "$prefix"

# A run that neither renders nor sets text loads neither module.
out=$("$prefix/bin/render_probe" plain 2>&1) || fail "the plain run failed: $out"
[[ "$out" == *"written: 1"* && "$out" == *"module: "$'\n'"fonts: " && "$out" != *plivane_fonts* ]] ||
  fail "a plain run loaded modules: $out"
echo "ok: a plain run loads no module"

# In the build tree the test programs use the build's module.
renders_with "$probe" "$build"

# Nothing beside a program elsewhere: the build tree's module is not taken.
mkdir -p "$work/elsewhere/bin"
cp "$probe" "$work/elsewhere/bin/render_probe"
if out=$("$work/elsewhere/bin/render_probe" 2>&1); then fail "rendered without a module beside it: $out"; fi
[[ "$out" == "error: the page renderer could not be loaded: $work/elsewhere/"*"libplivane_render.so"* ]] ||
  fail "unexpected message: $out"
echo "ok: $out"
if out=$("$work/elsewhere/bin/render_probe" text 2>&1); then fail "set text without a module beside it: $out"; fi
[[ "$out" == *"error: the font module could not be loaded: $work/elsewhere/"*"libplivane_fonts.so"* ]] ||
  fail "unexpected message: $out"
echo "ok: $out"

# A module another user could replace is not loaded: the installed one, its folder opened to
# every user.
chmod o+w "$(dirname "$module")"
if out=$("$prefix/bin/render_probe" 2>&1); then fail "rendered with a module others can replace: $out"; fi
[[ "$out" == "error: the page renderer could not be loaded: "*"other users can write there"* ]] ||
  fail "unexpected message: $out"
echo "ok: $out"
