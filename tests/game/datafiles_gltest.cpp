// Every file under data/, read through the reader the game reads it with, set up the way the
// game sets its readers up: none may log an error or a warning, and every name the game looks
// up must be there. Files of a kind that is not (yet) in data/ are skipped with a note.
#include "audio/soundbank.h"
#include "audio/system.h"
#include "base/src/file.h"
#include "base/src/texture.h"
#include "game/gameglobals.h"
#include "game/object.h"
#include "src/gui/button.h"
#include "src/gui/combobox.h"
#include "src/gui/iconlist.h"
#include "src/gui/label.h"
#include "src/gui/progressbar.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "src/gui/widget.h"
#include "src/gui/window.h"
#include "src/model/animation.h"
#include "src/model/animator.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/drawable.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "tests/audio/openal_context.h"
#include "base/src/file.h"
#include "game/demo.h"
#include "script/variable.h"
#include "tests/support/gl_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Names of the files of a directory with exactly this extension, in listing order
std::vector<std::string> filesIn(const std::string& directory, const char* extension) {
	// e.extension is used as an offset into e.name, so the comparison starts where the extension
	// starts; the whole name, extension included, is what gets stored.
	std::vector<std::string> names;
	base::Directory dir(directory.c_str());
	for(const base::Directory::Entry& e : dir) {
		if(!e.isDirectory && std::strcmp(e.name + e.extension, extension) == 0) names.push_back(e.name);
	}
	return names;
}

// A path counts as existing when it opens as a file; nothing else is checked.
bool exists(const std::string& path) { return base::File(path.c_str()).isOpen(); }

// Everything printed while it lives
class Log {
public:
	// gtest allows only one stdout capture at a time, so each Log must end its capture before the
	// next begins. text ends it once and caches the output, and the destructor ends a capture that
	// was never read.
	Log() { testing::internal::CaptureStdout(); }
	~Log() {
		if(!m_done) text();
	}
	const std::string& text() {
		if(!m_done) m_text = testing::internal::GetCapturedStdout();
		m_done = true;
		return m_text;
	}

private:
	std::string m_text;
	bool m_done = false;
};

::testing::AssertionResult clean(const std::string& log) {
	// "rror:" also catches lowercase "error:" messages that "Error" misses. On failure the whole
	// log is attached.
	if(log.find("Error") == std::string::npos && log.find("Warning") == std::string::npos &&
	   log.find("rror:") == std::string::npos)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << log;
}

// The game's resources: "data" for models, materials, textures and shaders (and once more for
// models), "data/compositor" for shaders, then the compositor resource file
struct GameResources : Resources {
	std::string log;
	GameResources() {
		scene::getGLSLVersion();
		for(ResourceManagerBase* m :
		    std::initializer_list<ResourceManagerBase*>{&models, &materials, &textures, &shaders})
			m->addPath("data");
		models.addPath("data");
		shaders.addPath("data/compositor");
		// While one lives, GameGlobals::resources points at it and the destructor clears it, so
		// two instances must not overlap.
		GameGlobals::resources = this;
	}
	~GameResources() { GameGlobals::resources = nullptr; }
};

// The pass's shader is there and links
::testing::AssertionResult linked(scene::Pass* pass) {
	if(!pass) return ::testing::AssertionFailure() << "no pass";
	scene::Shader* shader = pass->getShader();
	if(!shader) return ::testing::AssertionFailure() << "no shader";
	// A shader that is not yet linked is linked here only if it reports needing it; a link failure
	// carries its info log.
	if(!shader->isLinked() && shader->needsLink()) shader->link();
	if(!shader->isLinked()) return ::testing::AssertionFailure() << shader->getInfoLog();
	return ::testing::AssertionSuccess();
}

struct Definitions {
	script::Variable root;
	std::string log;
	Definitions() {
		Log capture;
		// Every "def" script in data runs into one root variable, and everything printed while
		// they run is kept for clean().
		runScriptDirectory(root, "data", "def");
		log = capture.text();
	}
};
} // namespace

TEST(DataFilesGL, MaterialsAndTheirShadersLoadAndLink) {
	GL_TEST_REQUIRE_CONTEXT();
	GameResources r;
	const std::vector<std::string> files = filesIn("data", "mat");
	// Five materials the game names must exist. After that, every .mat present, named here or not,
	// must load.
	for(const char* name : {"tiles.mat", "digoverlay.mat", "object.mat", "animated.mat", "animated1.mat"})
		EXPECT_TRUE(exists(std::string("data/") + name)) << name;
	for(const std::string& name : files) {
		SCOPED_TRACE(name);
		Log log;
		scene::Material* material = r.materials.get(name.c_str());
		ASSERT_TRUE(material);
		int passes = 0;
		// Passes are counted by asking for increasing indexes until getPass returns null. Every
		// pass's shader must link, and at least one pass must exist.
		for(; material->getPass(passes); ++passes) EXPECT_TRUE(linked(material->getPass(passes))) << "pass " << passes;
		EXPECT_GT(passes, 0);
		EXPECT_TRUE(clean(log.text()));
	}
}

TEST(DataFilesGL, StandaloneShadersCompileAndLink) {
	GL_TEST_REQUIRE_CONTEXT();
	GameResources r;
	for(const std::string& name : filesIn("data", "glsl")) {
		SCOPED_TRACE(name);
		Log log;
		scene::Shader* shader = r.shaders.get(name.c_str());
		ASSERT_TRUE(shader);
		// Each .glsl in data loads by its bare name and must link on its own; errors logged while
		// loading count too.
		EXPECT_TRUE(shader->link()) << shader->getInfoLog();
		EXPECT_TRUE(clean(log.text()));
	}
}

TEST(DataFilesGL, CompositorFileHasTheGraphAndTheVisibilityMask) {
	GL_TEST_REQUIRE_CONTEXT();
	if(!exists("data/compositor.xml")) GTEST_SKIP() << "no data/compositor.xml yet";
	GameResources r;
	Log log;
	ASSERT_TRUE(r.loadResourceFile("data/compositor.xml"));
	scene::CompositorGraph* graph = r.graphs.get("Main");
	ASSERT_TRUE(graph);
	scene::CompositorChain chain(graph);
	// The "Main" graph must build a chain at 1280 by 1024.
	EXPECT_TRUE(chain.build(1280, 1024));
	scene::Compositor* visibility = r.compositors.get("visibility");
	ASSERT_TRUE(visibility);
	// Pass 0 of "visibility" must be a quad pass whose shader links and has a live "mask" uniform,
	// meaning a location of 0 or more.
	auto* quad = dynamic_cast<scene::CompositorPassQuad*>(visibility->getPass(0));
	ASSERT_TRUE(quad) << "the game gives pass 0 of \"visibility\" its mask";
	ASSERT_TRUE(linked(quad->getPass()));
	EXPECT_GE(quad->getPass()->getShader()->getUniformLocation("mask"), 0);
	EXPECT_TRUE(clean(log.text()));
}

TEST(DataFilesGL, TexturesLoad) {
	GL_TEST_REQUIRE_CONTEXT();
	GameResources r;
	std::vector<std::string> names = filesIn("data", "png");
	// GUI textures are requested as "gui/<name>", so the prefix is added here.
	for(const std::string& name : filesIn("data/gui", "png")) names.push_back("gui/" + name);
	ASSERT_FALSE(names.empty());
	for(const std::string& name : names) {
		SCOPED_TRACE(name);
		Log log;
		base::Texture* texture = r.textures.get(name.c_str());
		ASSERT_TRUE(texture);
		EXPECT_GT(texture->getWidth(), 0);
		EXPECT_TRUE(clean(log.text()));
	}
	// The icon list "tools": 32-pixel cells, 8 to a row, every icon the game names
	base::Texture* icons = r.textures.get("gui/icons.png");
	ASSERT_TRUE(icons);
	// The icon sheet is 8 cells of 32 pixels wide. Rows are height / 32, so a height of 96, for
	// example, gives 3 rows and 24 cells, the number of icons the GUI test checks by index.
	EXPECT_EQ(icons->getWidth(), 8 * 32);
	EXPECT_GE(icons->getHeight() / 32 * 8, 24);
}

TEST(DataFilesGL, ModelsLoad) {
	GL_TEST_REQUIRE_CONTEXT();
	GameResources r;
	const std::vector<std::string> files = filesIn("data", "bm");
	ASSERT_FALSE(files.empty());
	for(const std::string& name : files) {
		SCOPED_TRACE(name);
		Log log;
		// Every .bm loads through the model manager with nothing logged.
		base::bmodel::Model* model = r.models.get(name.c_str());
		ASSERT_TRUE(model);
		EXPECT_TRUE(clean(log.text()));
	}
}

TEST(DataFilesGL, ObjectsBuildFromTheirModelsAndMaterials) {
	GL_TEST_REQUIRE_CONTEXT();
	GameResources r;
	Definitions d;
	EXPECT_TRUE(clean(d.log));
	struct Case {
		const char* model;
		bool animated;
		script::Variable definition;
	};
	// character.bm is built animated and chest.bm static, both with an empty definition. Each item
	// definition then adds its own model, static, with the definition handed to Object.
	std::vector<Case> cases = {{"character.bm", true, script::Variable()}, {"chest.bm", false, script::Variable()}};
	const script::Variable& items = d.root.getChild("items");
	for(auto i = items.begin(); i != items.end(); ++i)
		cases.push_back({i->value->getChild("model").getString(), false, *i->value});
	for(const Case& c : cases) {
		SCOPED_TRACE(c.model);
		Log log;
		Object object(c.definition);
		base::bmodel::Model* model = object.loadModel(c.model, c.animated, c.animated);
		ASSERT_TRUE(model);
		ASSERT_GT(object.getDrawableCount(), 0u) << "hit tests use drawable 0";
		// rfind starting at 0 only checks for a prefix: the first mesh, which hit tests use, must
		// not be a COLLISION mesh.
		EXPECT_EQ(std::string(model->getMeshName(0)).rfind("COLLISION", 0), std::string::npos);
		for(size_t m = 0; m < object.getDrawableCount(); ++m) {
			ASSERT_TRUE(object.getDrawable(m)->getMaterial());
			EXPECT_TRUE(linked(object.getDrawable(m)->getMaterial()->getPass(0))) << "drawable " << m;
		}
		// An animator exists exactly when the model was loaded animated.
		EXPECT_EQ(object.getAnimator() != nullptr, c.animated);
		EXPECT_TRUE(clean(log.text()));
	}
}

TEST(DataFilesGL, WorkerClipsAreOnTheWorkerSkeleton) {
	GL_TEST_REQUIRE_CONTEXT();
	GameResources r;
	base::bmodel::Model* character = r.models.get("character.bm");
	base::bmodel::Model* animations = r.models.get("animations.bm");
	ASSERT_TRUE(character && animations);
	const base::bmodel::Skeleton* skeleton = character->getSkeleton();
	ASSERT_TRUE(skeleton);
	for(const char* bone : {"root", "prop_back1", "prop_hand"}) EXPECT_GE(skeleton->getBoneIndex(bone), 0) << bone;
	// These are the 18 clips the worker plays. The shared file's tracks are matched to the
	// character's bones by name.
	const char* const clips[] = {"Jog",      "SitFloor", "Dig",      "pickup",   "MoveU1",   "MoveU2",
	                             "MoveU3",   "MoveD1",   "MoveD2",   "MoveD3",   "MoveR2",   "MoveR3",
	                             "MoveR2U1", "MoveR2D1", "MoveR3U1", "MoveR3D1", "MoveR2D2", "MoveR2U2"};
	for(const char* name : clips) {
		SCOPED_TRACE(name);
		const base::bmodel::Animation* clip = animations->getAnimation(name);
		ASSERT_TRUE(clip);
		// Every track drives a bone of the worker
		for(int t = 0; t < clip->getTrackCount(); ++t)
			EXPECT_GE(skeleton->getBoneIndex(clip->getTrack(t)->name), 0) << clip->getTrack(t)->name;
	}
}

TEST(DataFilesGL, TilesetsOfEveryTileDefinition) {
	GL_TEST_REQUIRE_CONTEXT();
	GameResources r;
	Definitions d;
	const script::Variable& tiles = d.root.getChild("tiles");
	// Each tile definition names a tileset model that must load cleanly.
	ASSERT_GE(tiles.size(), 2u) << "the start area paints types 0 and 1";
	for(auto i = tiles.begin(); i != tiles.end(); ++i) {
		const char* file = i->value->getChild("tileset").getString();
		SCOPED_TRACE(file);
		Log log;
		base::bmodel::Model* model = r.models.get(file);
		ASSERT_TRUE(model);
		EXPECT_GT(model->getMeshCount(), 0);
		for(int m = 0; m < model->getMeshCount(); ++m) {
			const base::bmodel::Mesh* mesh = model->getMesh(m);
			// Tileset vertices are 11 floats wide. Each mesh's name, read as a number from its
			// second character, must give a slot from 0 to 31.
			EXPECT_EQ(mesh->getVertexBuffer()->getStrideInFloats(), 11u) << model->getMeshName(m);
			const int slot = atoi(model->getMeshName(m) + 1);
			EXPECT_TRUE(slot >= 0 && slot < 32) << model->getMeshName(m);
		}
		EXPECT_TRUE(clean(log.text()));
	}
}

TEST(DataFilesGL, SoundBankLoadsWithItsSounds) {
	testing_audio::ScopedContext context;
	// Without an OpenAL device the test is skipped, not failed.
	if(!context.valid()) GTEST_SKIP() << "no OpenAL device";
	ASSERT_TRUE(audio::createSystem());
	audio::System* system = audio::getSystem();
	{
		Log log;
		EXPECT_TRUE(system->loadBank("data/audio.xml"));
		EXPECT_TRUE(clean(log.text()));
	}
	for(const char* name : {"music", "buy", "dig"}) {
		SCOPED_TRACE(name);
		const int id = audio::findIndex(name, system->soundNames);
		ASSERT_GE(id, 0);
		const audio::SoundEntry* entry = system->getSound(id);
		ASSERT_TRUE(entry);
		// Only single sounds are checked for a source; other kinds only need to be found by name.
		if(entry->kind == audio::SINGLE) {
			EXPECT_TRUE(static_cast<const audio::Sound*>(entry)->source);
		}
	}
	const int music = audio::findIndex("music", system->soundNames);
	// The lowest flag bit must be set on the music sound; the failure message calls it looping.
	EXPECT_TRUE(static_cast<const audio::Sound*>(system->getSound(music))->flags & 1) << "music loops";
	for(const char* name : {"music_volume", "sfx_volume", "gui_volume"})
		EXPECT_GT(audio::findIndex(name, system->variableNames), 0) << name;
	// A mixer without a volume element is silent
	for(int m = 1; m < (int)system->mixers.size(); ++m) EXPECT_GT(system->mixers[m].variable, 0) << "mixer " << m;
	audio::destroySystem();
}

TEST(DataFilesGL, DefinitionScriptsRunCleanly) {
	// Needs no GL context: it runs the scripts and checks the keys read from them, namely items,
	// tiles and map, three named items and a map size.
	Definitions d;
	EXPECT_TRUE(clean(d.log));
	for(const char* key : {"items", "tiles", "map"}) EXPECT_TRUE(d.root.getChild(key).isObject()) << key;
	for(const char* item : {"gold", "axe0", "bag0"})
		EXPECT_TRUE(d.root.getPath("items").getChild(item).isObject()) << item;
	EXPECT_FALSE(d.root.getPath("map").getChild("size").isNull());
}

TEST(DataFilesGL, GuiDefinitionHasEveryWidgetTheGameBinds) {
	GL_TEST_REQUIRE_CONTEXT();
	if(!exists("data/gui.xml")) GTEST_SKIP() << "no data/gui.xml yet";
	GameResources r;
	gui::Root root(1280, 1024);
	{
		Log log;
		// Loading must log nothing; the capture is scoped so that it ends before the widget
		// checks.
		ASSERT_TRUE(root.load("data/gui.xml"));
		EXPECT_TRUE(clean(log.text()));
	}
	auto widget = [&](const char* name) { return root.getWidget<gui::Widget>(name); };
	// The walk starts at the widget itself, so a widget counts as within itself, and an absent
	// widget is within nothing.
	auto within = [&](const char* name, const char* ancestor) {
		for(gui::Widget* w = widget(name); w; w = w->getParent())
			if(w == widget(ancestor)) return true;
		return false;
	};
	// Each row names a widget, an optional type test and an optional ancestor; a null entry skips
	// that check.
	const struct {
		const char* name;
		bool (*isType)(gui::Widget*);
		const char* inside;
	} widgets[] = {
	    {"menu", nullptr, nullptr},
	    {"continue", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, "menu"},
	    {"newgame", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, nullptr},
	    {"showoptions", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, nullptr},
	    {"exit", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, nullptr},
	    {"options", nullptr, nullptr},
	    {"resolution", [](gui::Widget* w) { return gui::Widget::cast<gui::Combobox>(w) != nullptr; }, nullptr},
	    {"musicvolume", [](gui::Widget* w) { return gui::Widget::cast<gui::Scrollbar>(w) != nullptr; }, nullptr},
	    {"sfxvolume", [](gui::Widget* w) { return gui::Widget::cast<gui::Scrollbar>(w) != nullptr; }, nullptr},
	    {"uivolume", [](gui::Widget* w) { return gui::Widget::cast<gui::Scrollbar>(w) != nullptr; }, nullptr},
	    {"nametags", [](gui::Widget* w) { return gui::Widget::cast<gui::Checkbox>(w) != nullptr; }, nullptr},
	    {"tools", nullptr, nullptr},
	    {"showmenu", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, "topbar"},
	    {"showshop", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, "topbar"},
	    {"showjobs", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, "topbar"},
	    {"speed", nullptr, nullptr},
	    {"generating", nullptr, nullptr},
	    {"genprogress", [](gui::Widget* w) { return gui::Widget::cast<gui::ProgressBar>(w) != nullptr; }, "generating"},
	    {"character", nullptr, nullptr},
	    {"name", [](gui::Widget* w) { return gui::Widget::cast<gui::Textbox>(w) != nullptr; }, "character"},
	    {"tool", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, "character"},
	    {"bag", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, "character"},
	    {"ore", [](gui::Widget* w) { return gui::Widget::cast<gui::Button>(w) != nullptr; }, "character"},
	    {"joblist", [](gui::Widget* w) { return gui::Widget::cast<gui::Window>(w) != nullptr; }, nullptr},
	    {"jobs", [](gui::Widget* w) { return gui::Widget::cast<gui::Table>(w) != nullptr; }, "joblist"},
	    {"shop", [](gui::Widget* w) { return gui::Widget::cast<gui::Window>(w) != nullptr; }, nullptr},
	    {"shopitems", nullptr, "shop"},
	    {"orelabel", [](gui::Widget* w) { return gui::Widget::cast<gui::Label>(w) != nullptr; }, "shop"},
	    {"tileinfo", [](gui::Widget* w) { return gui::Widget::cast<gui::Label>(w) != nullptr; }, nullptr},
	};
	for(const auto& w : widgets) {
		SCOPED_TRACE(w.name);
		ASSERT_TRUE(widget(w.name));
		if(w.isType) {
			EXPECT_TRUE(w.isType(widget(w.name)));
		}
		if(w.inside) {
			EXPECT_TRUE(within(w.name, w.inside)) << "inside " << w.inside;
		}
	}
	for(const char* name : {"musicvolume", "sfxvolume", "uivolume"})
		EXPECT_EQ(root.getWidget<gui::Scrollbar>(name)->getRange(), Point(0, 100)) << name;
	EXPECT_EQ(widget("joblist")->getChild(0), widget("jobs")) << "the job list's first child";

	// Children by index: the tool bar, the speed bar and the job buttons
	const char* const tools[] = {"digtool", "steptool", "blocktool", "buildtool", "cleartool"};
	// The tool bar's five children must be exactly these widgets, in this order, since they are
	// reached by index.
	ASSERT_EQ(widget("tools")->getChildCount(), 5);
	for(int i = 0; i < 5; ++i) EXPECT_EQ(widget("tools")->getChild(i), widget(tools[i])) << tools[i];
	ASSERT_EQ(widget("speed")->getChildCount(), 4);
	for(int i = 0; i < 4; ++i) {
		const std::string name = "s" + std::to_string(i);
		EXPECT_EQ(widget("speed")->getChild(i), widget(name.c_str())) << name;
		ASSERT_TRUE(widget(name.c_str()));
		// Each speed button, s0 to s3, must also carry an "_icon" template part.
		EXPECT_TRUE(widget(name.c_str())->getTemplatePart<gui::Widget>("_icon")) << name;
	}
	const char* const jobs[] = {"digjob", "hauljob", "fightjob", "explorejob"};
	ASSERT_TRUE(widget(jobs[0]));
	gui::Widget* jobParent = widget(jobs[0])->getParent();
	for(int i = 0; i < 4; ++i) {
		SCOPED_TRACE(jobs[i]);
		ASSERT_TRUE(widget(jobs[i]));
		// The job buttons must be children 2 to 5 of the parent of "digjob", whatever its first
		// two children are.
		EXPECT_EQ(jobParent->getChild(i + 2), widget(jobs[i])) << "job buttons are children 2 to 5";
		EXPECT_TRUE(widget(jobs[i])->getTemplatePart<gui::Widget>("_icon"));
	}

	for(const char* name : {"iconbutton", "editbox", "shopicon"}) EXPECT_TRUE(root.getTemplate(name)) << name;
	// Icons by number and by name
	const gui::IconList* icons = root.getIconList("tools");
	ASSERT_TRUE(icons);
	// The list "tools" needs at least 11 icons, and the icon name of every item definition must
	// resolve in it.
	EXPECT_GE(icons->size(), 11);
	Definitions d;
	const script::Variable& items = d.root.getChild("items");
	for(auto i = items.begin(); i != items.end(); ++i) {
		const char* icon = i->value->getChild("icon").getString();
		EXPECT_GE(icons->find(icon), 0) << i->name << " icon " << icon;
	}
	const char* const ordered[] = {"dig",  "step",  "block",   "build", "clear", "idle", "slope", "tool",
	                               "haul", "fight", "explore", "gold",  "axe0",  "axe1", "axe2",  "bag0",
	                               "bag1", "bag2",  "recruit", "menu",  "shop",  "jobs", "pause", "play"};
	// The first 24 names must sit at exactly these indexes. The loop stops at the list's size, so
	// a shorter list is checked only as far as it goes.
	for(int i = 0; i < icons->size() && i < 24; ++i) EXPECT_EQ(icons->find(ordered[i]), i) << ordered[i];
}
