#!/usr/bin/env bash
# Measures what each size choice of the shipped installer is worth: the stub
# (setup.exe of the win32 preset with a tiny payload, three empty members) is
# built from a copy of the committed tree as it is, then once with each choice
# undone, and the sizes are printed side by side. Takes several minutes; the
# builds live in build/sizes.
#
#   bench/size-choices.sh [CHOICE...]    all choices by default
#
# The win32-threads choice needs the posix-model compiler
# (g++-mingw-w64-i686-posix), and the zlib-built-here choice the prebuilt
# MinGW zlib (libz-mingw-w64-dev), which the build itself does not.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build/sizes
rm -rf "$root"
mkdir -p "$root/members"
members=()
for name in main.exe hook.dll uninstall.exe; do
  : >"$root/members/$name"
  members+=("$root/members/$name")
done

# Each choice, undone by an edit of the copy (run inside it).
declare -A undo=(
  [strip]='sed -i "s/add_link_options(-s /add_link_options(/" CMakeLists.txt'
  [sections]='sed -i "s/ -ffunction-sections -fdata-sections//; s/ -Wl,--gc-sections//" CMakeLists.txt'
  [optimise-for-size]='sed -i "s/add_compile_options(-Os /add_compile_options(-O2 /; s/add_link_options(-Os /add_link_options(-O2 /" CMakeLists.txt'
  [lto]='sed -i "s/set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)/set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)/" CMakeLists.txt'
  [win32-threads]='sed -i "s/-g++-win32/-g++-posix/; s/-gcc-win32/-gcc-posix/" cmake/mingw-common.cmake'
  [windows-printf]='sed -i "s/_vscprintf(format, measure)/vsnprintf(nullptr, 0, format, measure)/; s/_vsnprintf(/vsnprintf(/" src/vcl/SysUtils.cpp'
  [std-errors]='sed -i "s/ \$<TARGET_OBJECTS:stderrors>//" src/CMakeLists.txt && sed -i "/^setup_check_std_replacements/d" CMakeLists.txt'
  [terminate-handler]='sed -i "/^namespace __gnu_cxx {/,/^}  \/\/ namespace __gnu_cxx/d" src/vcl/StdErrors.cpp && sed -i "/^add_dependencies(setupcore std_replacements)/d; s/set(std_replaced_members functexcept.o vterminate.o)/set(std_replaced_members functexcept.o)/" cmake/StdReplacements.cmake'
  [file-alignment]='sed -i "s/if(size LESS 262144)/if(size LESS 0)/" cmake/payload-alignment.cmake'
  [std-string-implicit]='sed -i "/-include\${PROJECT_SOURCE_DIR}\/src\/vcl\/StdStringConfig.h/d" CMakeLists.txt && sed -i "/-DUNLINKED=/d" cmake/StdReplacements.cmake'
  [zlib-built-here]='sed -i "s/PUBLIC zinflate /PUBLIC z /" src/CMakeLists.txt'
  [zlib-no-gzip]='sed -i "s/target_compile_definitions(\${name} PRIVATE NO_GZIP)//; s/adler32.c zutil.c)/adler32.c zutil.c crc32.c)/" cmake/Zlib.cmake'
  [wide-text-vector]='sed -i "s/    return WideText(std::move(units));/    const std::wstring copy(units.begin(), units.end());\n    return WideText(std::vector<wchar_t>(copy.begin(), copy.end()));/" src/platform/Unicode.cpp'
)
order=(strip sections optimise-for-size lto win32-threads windows-printf std-errors terminate-handler file-alignment
  wide-text-vector std-string-implicit zlib-built-here zlib-no-gzip)
[ $# -eq 0 ] || order=("$@")

# stub_size NAME EDIT: the stub's size, built from a copy with EDIT applied.
stub_size() {
  local tree=$root/$1
  mkdir -p "$tree"
  git archive HEAD | tar -x -C "$tree"
  (cd "$tree" && eval "$2") || { echo "edit failed"; return; }
  if (cd "$tree" && cmake --preset win32 -DSETUP_TESTS=OFF "-DSETUP_MEMBERS=$(IFS=';' && echo "${members[*]}")" &&
      cmake --build build/win32 -j"$(nproc)" --target setup) >"$tree.log" 2>&1; then
    stat -c %s "$tree/build/win32/setup.exe"
  else
    echo "build failed (see $tree.log)"
  fi
}

base=$(stub_size baseline true)
printf '%-20s %10s %10s\n' "choice undone" "stub" "it saves"
printf '%-20s %10s\n' "(as built)" "$base"
for choice in "${order[@]}"; do
  size=$(stub_size "$choice" "${undo[$choice]}")
  if [[ $size =~ ^[0-9]+$ ]]; then
    printf '%-20s %10s %10d\n' "$choice" "$size" $((size - base))
  else
    printf '%-20s %s\n' "$choice" "$size"
  fi
done
