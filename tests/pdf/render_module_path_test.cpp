// Where the renderer module is looked for, by the running program's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/render_module_path.h"

namespace {

std::vector<std::string> places(const std::string& program, const std::string& tree) {
  std::vector<std::string> out;
  for (const auto& p : render_module::candidates(program, "../lib/plivane/libplivane_render.so", tree,
                                                 "/src/plivane/build/libplivane_render.so"))
    out.push_back(p.string());
  return out;
}

}  // namespace

TEST(RenderModulePath, BesideTheProgramThenTheBuildTreeOnlyForItsOwnPrograms) {
  const std::string tree = "/src/plivane/build";
  const std::string built = "/src/plivane/build/libplivane_render.so";
  struct Case {
    const char* what;
    std::string program, tree;
    std::vector<std::string> want;
  } cases[] = {
      {"installed under a prefix", "/opt/plivane/bin/plivane", tree, {"/opt/plivane/lib/plivane/libplivane_render.so"}},
      {"installed under the configured prefix", "/usr/local/bin/plivane", tree,
       {"/usr/local/lib/plivane/libplivane_render.so"}},
      {"the program in the build tree", "/src/plivane/build/plivane", tree,
       {"/src/plivane/lib/plivane/libplivane_render.so", built}},
      {"a test program deeper in it", "/src/plivane/build/tests/test_pdf", tree,
       {"/src/plivane/build/lib/plivane/libplivane_render.so", built}},
      {"the tree named with a trailing separator", "/src/plivane/build/tests/test_pdf", tree + "/",
       {"/src/plivane/build/lib/plivane/libplivane_render.so", built}},
      {"a folder whose name only starts like the tree's", "/src/plivane/build-old/plivane", tree,
       {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"a name that only starts like the tree's", "/src/plivane/buildplivane", tree,
       {"/src/lib/plivane/libplivane_render.so"}},
      {"out of the tree through ..", "/src/plivane/build/../elsewhere/plivane", tree,
       {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"the tree's parent", "/src/plivane/plivane", tree, {"/src/lib/plivane/libplivane_render.so"}},
      {"no build tree known", "/src/plivane/build/plivane", "", {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"a relative build tree", "/src/plivane/build/plivane", "build",
       {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"the program's place unknown", "", tree, {}},
      {"a relative program path", "build/plivane", "build", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(places(c.program, c.tree), c.want) << c.what;
}
