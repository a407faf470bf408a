# Writes OUT with PartKind::Engine(), the list of the kinds of part defined under src/platform
# (each a `const PartKind Class::kKind` in the class's own .cpp, beside its .h). The scene loader
# names the list, so every program that reads scenes links every kind's file, and so knows every
# kind, even one that none of its other code looks up. Rewritten only when the list changes.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${SRC}/src/platform/*.cpp")
list(SORT files)
set(includes "")
set(kinds "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^const PartKind [A-Za-z0-9_]+::kKind")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^const PartKind ([A-Za-z0-9_]+)::kKind.*" "\\1" class "${line}")
    file(RELATIVE_PATH rel "${SRC}/src" "${f}")
    string(REGEX REPLACE "\\.cpp$" ".h" header "${rel}")
    string(APPEND includes "#include \"${header}\"\n")
    string(APPEND kinds "      &${class}::kKind,\n")
  endforeach()
endforeach()
file(WRITE "${OUT}.tmp" "// Made by cmake/part_kinds.cmake from the kinds under src/platform.
#include \"platform/scene/part_kind.h\"
${includes}
namespace sky {

const std::vector<const PartKind*>& PartKind::Engine() {
  static const std::vector<const PartKind*> kinds = {
${kinds}  };
  return kinds;
}

}  // namespace sky
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
