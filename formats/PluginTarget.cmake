# The plug-in target: identity, formats and the shared code every format wrapper links.
# Tests and benchmarks link the same shared-code library, so JUCE is compiled once.

set(TESSARINE_FORMATS VST3 VST)

# The VST 2.4 interface is Debian's fst-dev; formats/vst2 gives its headers the names JUCE's wrapper includes.
juce_set_vst2_sdk_path(${CMAKE_SOURCE_DIR}/formats/vst2)

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)
tessarine_add_resources(TessarineResources ${CMAKE_SOURCE_DIR})

juce_add_plugin(Tessarine
    PRODUCT_NAME "Tessarine"
    COMPANY_NAME "Korvalis"
    COMPANY_WEBSITE "https://korvalis.example"
    COMPANY_EMAIL "support@korvalis.example"
    PLUGIN_MANUFACTURER_CODE KvKv
    PLUGIN_CODE TsRn
    VERSION 3.0.0
    FORMATS ${TESSARINE_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Analyzer EQ Filter Mastering Spatial
    VST2_CATEGORY kPlugCategEffect)

file(GLOB TESSARINE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/processor/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp)

target_sources(Tessarine PRIVATE ${TESSARINE_SOURCES})

target_include_directories(Tessarine PUBLIC ${CMAKE_SOURCE_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/JuceSettings.cmake)

target_compile_definitions(Tessarine
    PUBLIC
        ${TESSARINE_JUCE_DEFINITIONS}
        JUCE_VST3_CAN_REPLACE_VST2=0)

# Results must not depend on the machine: baseline x86-64 and no fused multiply-add.
target_compile_options(Tessarine PRIVATE -ffp-contract=off)

target_link_libraries(Tessarine
    PRIVATE
        TessarineResources
        juce::juce_audio_utils
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags)

# Everything that links the shared code (tests, benchmarks) must see the same JUCE configuration.
function(tessarine_link_shared_code target)
    target_link_libraries(${target} PRIVATE Tessarine juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tessarine,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tessarine,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
endfunction()
