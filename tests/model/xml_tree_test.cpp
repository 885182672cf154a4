#include "editor/model/xml_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace varno {
namespace {

constexpr std::array<std::string_view, 1> kText = {"text"};

TEST(XmlTree, StoresEachNameOnceAndKeepsThemApart) {
  const XmlTree tree = parseXmlTree(
      R"(<a:root x="1"><a:item id="i1" x="2"/><b:item id="i2"><a:text> hi &amp; bye </a:text></b:item>)"
      R"(<a:item x="3" id="i3"/></a:root>)",
      kText);
  ASSERT_TRUE(tree.wellFormed);
  ASSERT_EQ(tree.nodes.size(), 5u);
  EXPECT_EQ(tree.names.size(), 4u);  // a:root, a:item, b:item, a:text
  EXPECT_EQ(tree.nodes[1].nameId, tree.nodes[4].nameId);
  EXPECT_NE(tree.nodes[1].nameId, tree.nodes[2].nameId);
  EXPECT_EQ(tree.name(2), "b:item");
  EXPECT_EQ(tree.localName(2), "item");
  EXPECT_EQ(tree.localName(3), "text");
  EXPECT_EQ(tree.text(3), "hi & bye");
  EXPECT_EQ(tree.text(2), "");
  EXPECT_EQ(tree.attributeValue(0, "x"), "1");
  EXPECT_EQ(tree.attributeValue(4, "x"), "3");
  EXPECT_EQ(tree.attributeValue(4, "id"), "i3");
  EXPECT_EQ(tree.attributeValue(1, "y"), "");
  EXPECT_EQ(tree.nextSibling(2), 4u);
  EXPECT_EQ(tree.nodes[3].parent, 2u);
}

TEST(XmlTree, ManyDistinctNames) {
  std::string text = "<root>";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    text += "<e" + n + " a" + n + "=\"v" + n + "\" shared=\"s" + n + "\"/>";
  }
  text += "</root>";
  const XmlTree tree = parseXmlTree(text, kText);
  ASSERT_TRUE(tree.wellFormed);
  ASSERT_EQ(tree.nodes.size(), 301u);
  EXPECT_EQ(tree.names.size(), 301u);
  for (std::uint32_t i = 1; i <= 300; ++i) {
    const std::string n = std::to_string(i - 1);
    SCOPED_TRACE(n);
    EXPECT_EQ(tree.name(i), "e" + n);
    EXPECT_EQ(tree.attributeValue(i, "a" + n), "v" + n);
    EXPECT_EQ(tree.attributeValue(i, "shared"), "s" + n);
  }
}

TEST(XmlTree, KeepsWhatWasReadBeforeAnError) {
  const XmlTree tree = parseXmlTree("<root><a k=\"1\"/><b><text>t</text><c></b></root>", kText);
  EXPECT_FALSE(tree.wellFormed);
  ASSERT_EQ(tree.nodes.size(), 5u);
  EXPECT_EQ(tree.name(4), "c");
  EXPECT_EQ(tree.text(3), "t");
  EXPECT_EQ(tree.nodes[0].end, 5u);
}

}  // namespace
}  // namespace varno
