// The utility layer's ";" splitter with its quoted pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/text.h"

namespace {

TEST(SplitToArray, PiecesQuotesAndEnds) {
  using V = std::vector<std::string>;
  struct Caso {
    const char* texto;
    V pecas;
  };
  // A quote opens a quoted piece only as its first character; in the last case a blank comes
  // before it, so both quotes stay in the piece as plain text.
  for (const Caso& k : {Caso{"", V{}}, Caso{"a", V{"a"}}, Caso{"a;b", V{"a", "b"}}, Caso{"a;b;", V{"a", "b"}},
                        Caso{"a;;b", V{"a", "", "b"}}, Caso{"\"x;y\";z", V{"x;y", "z"}},
                        Caso{" \"x\";z", V{" \"x\"", "z"}}}) {
    EXPECT_EQ(rtl::SplitToArray(k.texto), k.pecas) << k.texto;
  }
}

}  // namespace
