#include "ButtonsFixture.h"

using Lit = std::map<std::string, int>;

TEST_F(ButtonsFixture, Probe) {
    moveOver(s.LabelOpen);
    EXPECT_EQ(lit(), (Lit{{"LabelOpen", 2}}));
    moveOver(s.LabelNew);
    EXPECT_EQ(lit(), (Lit{{"LabelNew", 2}}));
}
