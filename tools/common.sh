# Sourced by the build scripts: one place for the cache settings and the job count.
KOLVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# One compiler cache for every checkout on the machine, so a developer's own test run warms the
# cache that CI's fresh clone reads. Entries name no folder: paths are made relative to the
# checkout, and the compiler is known by its content.
if [ -z "${CCACHE_DIR:-}" ]; then
  if mkdir -p /var/cache/kolvane-ccache 2>/dev/null && [ -w /var/cache/kolvane-ccache ]; then
    CCACHE_DIR=/var/cache/kolvane-ccache
  else
    CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/kolvane-ccache
    mkdir -p "$CCACHE_DIR"
  fi
fi
export CCACHE_DIR
export CCACHE_BASEDIR="$KOLVANE_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_COMPILERCHECK=content
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
JOBS=${JOBS:-$(nproc)}
