# The module map: which sources make each module, which modules and packages each one uses,
# and which modules each test folder links. The one copy of it: the game's build
# (CMakeLists.txt), the fuzz targets' build (fuzz/CMakeLists.txt) and the module graph's check
# (cmake/CheckModules.cmake) all read it. Declaring creates no target; each reader builds what
# it needs from the declarations. The keywords are explained in cmake/ModuleFunctions.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/ModuleFunctions.cmake)

# --- Packages, by the headers that show their use.
ts_package(glm::glm                     "^glm/")
ts_package(SQLite::SQLite3              "^sqlite3\\.h$")
ts_package(nlohmann_json::nlohmann_json "^nlohmann/")
ts_package(CLI11::CLI11                 "^CLI/")
ts_package(PkgConfig::BULLET            "^bt[A-Za-z]*\\.h$")
ts_package(Recast::Recast               "^(Recast|Detour)[A-Za-z]*\\.h$")
ts_package(SDL2::SDL2                   "^SDL[A-Za-z0-9_]*\\.h$")
ts_package(PkgConfig::EPOXY             "^epoxy/")
ts_package(ImGui::ImGui                 "^imgui[a-z_]*\\.h$")
ts_package(PkgConfig::STB               "^stb_[a-z_]*\\.h$")
ts_package(PkgConfig::X11               "^X11/")
ts_package(PkgConfig::ALSA              "^alsa/")
ts_package(Threads::Threads             "^thread$")   # the standard thread header

# --- The engine: core, then the services, the kits, the app layer.
ts_module(ts_core      DIRS platform/core     USES glm::glm Threads::Threads PRIVATE SQLite::SQLite3)
ts_module(ts_serial    DIRS platform/serial   DEPS ts_core USES nlohmann_json::nlohmann_json)
ts_module(ts_physics   DIRS platform/physics  DEPS ts_core PRIVATE PkgConfig::BULLET)
ts_module(ts_nav       DIRS platform/nav      DEPS ts_core PRIVATE Recast::Recast)
ts_module(ts_anim      DIRS platform/anim     DEPS ts_core)
ts_module(ts_audio     DIRS platform/audio    DEPS ts_core)
ts_module(ts_input     DIRS platform/input    DEPS ts_core)
ts_module(ts_ui        DIRS platform/ui       DEPS ts_core ts_input)
ts_module(ts_render    DIRS platform/render   DEPS ts_core)
ts_module(ts_adsdk     DIRS platform/adsdk    DEPS ts_core)
ts_module(ts_kits      DIRS platform/kits
  DEPS ts_core ts_physics ts_nav ts_anim ts_audio ts_input ts_render)
# The frame loop's host and the scenario runner: what runs the game headless.
ts_module(ts_app       DIRS platform/app
  DEPS ts_core ts_serial ts_input ts_ui ts_adsdk)
# --- The window's back ends, built only with the window.
ts_module(ts_audio_sdl DIRS platform/audio FILES SdlAudioBackend.cpp WINDOW
  DEPS ts_audio PRIVATE SDL2::SDL2 PkgConfig::ALSA)
ts_module(ts_input_sdl DIRS platform/input FILES SdlInputSource.cpp WINDOW
  DEPS ts_input PRIVATE SDL2::SDL2)
ts_module(ts_render_gl DIRS platform/render FILES GlProgram.cpp GlRenderer.cpp GlWidgetRenderer.cpp Screenshot.cpp WINDOW
  DEPS ts_render PRIVATE PkgConfig::EPOXY ImGui::ImGui PkgConfig::STB)
ts_module(ts_window    DIRS platform/app/window WINDOW
  DEPS ts_app ts_core ts_input ts_input_sdl ts_audio_sdl ts_ui ts_render ts_render_gl ts_adsdk
  PRIVATE SDL2::SDL2 ImGui::ImGui nlohmann_json::nlohmann_json CLI11::CLI11 PkgConfig::X11 PkgConfig::STB)

# --- The game's components, by subsystem.
ts_module(ts_game      DIRS common ads battle enemies vehicle frontend
  DEPS ts_core ts_physics ts_nav ts_anim ts_audio ts_input ts_ui ts_render ts_adsdk ts_kits)
# The game's folders depend in one direction: each on those before it here. The battle acts on
# the enemies above it only through GameController::enemySetUp, which enemies/BattleHooks fills.
ts_layers(common ads battle enemies vehicle frontend host)

# --- The game's host: its command line, its build list and the automated player, on the
# engine's app layer (and the window, when built). It may include every game folder.
ts_module(ts_host      DIRS host
  DEPS ts_app ts_game ts_core ts_serial ts_adsdk ts_input ts_ui ts_kits ts_physics ts_render WINDOW_DEPS ts_window
  PRIVATE CLI11::CLI11)

# --- Test folders. An engine folder's tests link that module (and its fixtures' helpers);
# the game's tests link the game and the host that loads its scenes.
ts_test_folder(platform/core        ts_core PACKAGES SQLite::SQLite3)
ts_test_folder(platform/serial      ts_serial)
ts_test_folder(platform/physics     ts_physics)
ts_test_folder(platform/nav         ts_nav)
ts_test_folder(platform/anim        ts_anim)
ts_test_folder(platform/audio       ts_audio
  WINDOW_FILES SdlAudioBackendTest.cpp WINDOW_MODULES ts_audio_sdl WINDOW_PACKAGES SDL2::SDL2)
ts_test_folder(platform/input       ts_input)
ts_test_folder(platform/ui          ts_ui ts_serial)
ts_test_folder(platform/render      ts_render)
ts_test_folder(platform/adsdk       ts_adsdk)
ts_test_folder(platform/kits        ts_kits)
ts_test_folder(platform/app         ts_app)
ts_test_folder(common               ts_game)
ts_test_folder(battle               ts_game ts_app)
ts_test_folder(vehicle              ts_game ts_app)
ts_test_folder(enemies              ts_game ts_app)
ts_test_folder(ads                  ts_game ts_app)
ts_test_folder(frontend             ts_game ts_app)
ts_test_folder(host                 ts_game ts_host)
ts_test_folder(reliability          ts_game ts_host PACKAGES SQLite::SQLite3 NORMAL_ONLY)
ts_test_folder(window               ts_game ts_host ts_window WINDOW
  PACKAGES SDL2::SDL2 PkgConfig::STB CLI11::CLI11)
