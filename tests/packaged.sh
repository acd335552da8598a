# What the checks of a package share, sourced by each: the build folder and
# version from the command line, a scratch folder removed at the end, fail()
# that marks the check failed and goes on, and the packages cpack makes of
# the build folder, in $work/cpack.
# Usage, in a check: . "$(dirname "$0")/packaged.sh"  (with BUILD_FOLDER VERSION as its arguments)
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "cpack failed"; exit 1; }
