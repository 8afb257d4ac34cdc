// The icon atlas of the game's screen (data/gui/icons.png, drawn by tools/makeicons): the job
// icons of the workers' panel must stand out from the faces of the buttons they sit on.
#include "base/src/image.h"
#include "base/src/xml.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The rectangle of a named icon of the list "tools" in the screen's definition
bool iconRect(const base::XMLElement& root, const char* name, int rect[4]) {
	for(const base::XMLElement& list : root) {
		if(list != "iconlist" || strcmp(list.attribute("name", ""), "tools") != 0) continue;
		for(const base::XMLElement& icon : list)
			if(icon == "icon" && strcmp(icon.attribute("name", ""), name) == 0)
				return sscanf(icon.attribute("rect", ""), "%d %d %d %d", &rect[0], &rect[1], &rect[2], &rect[3]) == 4;
	}
	return false;
}

} // namespace

// Most of what a job icon paints must differ clearly from the button face under it, dark (the
// job off) or brown (the job on): an icon of browns on a brown button, as the fight icon's
// hilts were, is hard to make out
TEST(ScreenIcons, JobIconsStandOutFromTheirButtons) {
	const base::XML gui = base::XML::load(testing_paths::source("data/gui.xml").c_str());
	const base::Image atlas = base::Image::loadPNG(testing_paths::source("data/gui/icons.png").c_str());
	ASSERT_EQ(atlas.getBytesPerPixel(), 4);
	// The buttons' faces as the screen draws them
	const float faces[2][3] = {{41, 34, 27}, {115, 86, 35}};
	for(const char* job : {"dig", "haul", "fight", "explore"})
		for(const auto& face : faces) {
			SCOPED_TRACE(testing::Message() << job << " on (" << face[0] << ", " << face[1] << ", " << face[2] << ")");
			int r[4];
			ASSERT_TRUE(iconRect(gui.getRoot(), job, r));
			ASSERT_LE(r[0] + r[2], atlas.getWidth());
			ASSERT_LE(r[1] + r[3], atlas.getHeight());
			int painted = 0, standing = 0;
			for(int y = r[1]; y < r[1] + r[3]; ++y)
				for(int x = r[0]; x < r[0] + r[2]; ++x) {
					const unsigned char* p = atlas.getData() + ((size_t)y * atlas.getWidth() + x) * 4;
					const float a = p[3] / 255.0f;
					if(a < 0.5f) continue;
					++painted;
					float d = 0;
					for(int k = 0; k < 3; ++k) {
						const float c = p[k] * a + face[k] * (1 - a);
						d += (c - face[k]) * (c - face[k]);
					}
					standing += std::sqrt(d) > 80;
				}
			ASSERT_GT(painted, 100);
			EXPECT_GE(standing, painted * 45 / 100) << standing << " of " << painted << " painted pixels stand out";
		}
}
