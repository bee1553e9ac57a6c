# Shared by the run, test and bench scripts: installs what a step needs from
# Debian's packages, or says clearly what is missing and why it cannot, and
# builds the program.

# The checkout's root folder.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# need PACKAGE:PROBE ... -- PROBE is a command name or an absolute path that
# the package provides. Installs every missing package in one apt-get call.
need() {
  local missing=() wanted pkg probe
  for wanted in "$@"; do
    pkg=${wanted%%:*}
    probe=${wanted#*:}
    if [[ $probe == /* ]]; then
      [[ -e $probe ]] && continue
    else
      command -v "$probe" >/dev/null 2>&1 && continue
    fi
    missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] || install_packages "${missing[@]}"
}

# install_packages PACKAGE... -- installs them in one apt-get call (as root).
install_packages() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "melotrim: missing $*; this script installs packages only as root." >&2
    echo "melotrim: run it as root, or first: apt-get install $*" >&2
    return 1
  fi
  echo "melotrim: installing $*" >&2
  if [[ -z ${MELOTRIM_APT_UPDATED:-} ]]; then
    apt-get update -qq >&2 || { echo "melotrim: apt-get update failed" >&2; return 1; }
    export MELOTRIM_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >&2 ||
    { echo "melotrim: could not install $*" >&2; return 1; }
}

# The compilers and tools every build needs.
need_build_tools() {
  need cmake:cmake g++:g++ make:make python3:python3
}

# build_release FOLDER [CMAKE OPTION...] -- installs the build tools, then
# configures and builds a Release build in $root/FOLDER, quietly (errors
# still show).
build_release() {
  local build="$root/$1"
  shift
  need_build_tools || return 1
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null || return 1
  cmake --build "$build" -j "$(nproc)" >/dev/null
}

# clang with the libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# runtimes, probed by building a tiny fuzz target (whatever clang's version
# and its runtimes' path); installs clang and the runtimes when it fails.
need_fuzzer() {
  fuzzer_builds && return 0
  install_packages clang libclang-rt-14-dev || return 1
  fuzzer_builds || { echo "melotrim: clang++ -fsanitize=fuzzer still builds no program" >&2; return 1; }
}

fuzzer_builds() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local dir status
  dir=$(mktemp -d "${TMPDIR:-/tmp}/melotrim-fuzzer.XXXXXX") || return 1
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$dir/probe.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1
  status=$?
  rm -rf "$dir"
  return "$status"
}

# The cross compiler for the Windows program.
need_mingw() {
  need g++-mingw-w64-x86-64:x86_64-w64-mingw32-g++ g++-mingw-w64-i686:i686-w64-mingw32-g++
}

# makensis (Debian's nsis), which makes the Windows installers of a Release
# build's cpack, and 7-Zip, which reads an installer's payload back in its
# check.
need_installer_tools() {
  need nsis:makensis 7zip:7zz
}

# Wine, to run the Windows program here, with a Russian locale: under it Wine
# takes code page 1251 as the ANSI and 866 as the OEM code page, and maps
# Cyrillic names to the disk's UTF-8 names.
need_wine() {
  need wine64:/usr/lib/wine/wine64 wine:wine locales:/usr/share/i18n/locales/ru_RU || return 1
  if ! locale -a 2>/dev/null | grep -ix 'ru_RU.utf8' >/dev/null; then
    if [[ $(id -u) -ne 0 ]]; then
      echo "melotrim: the locale ru_RU.UTF-8 is missing; as root: localedef -i ru_RU -f UTF-8 ru_RU.UTF-8" >&2
      return 1
    fi
    localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || return 1
  fi
}
