# The plug-in target: identity, formats and the shared code every format wrapper links.
# Tests and benchmarks link the same shared-code library, so JUCE is compiled once.

set(TESSARINE_FORMATS VST3 VST)

# The VST 2.4 interface is Debian's fst-dev; formats/vst2 gives its headers the names JUCE's wrapper includes.
juce_set_vst2_sdk_path(${CMAKE_SOURCE_DIR}/formats/vst2)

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

# The shared code every format wrapper links: the three layers' objects and JUCE, compiled here once.
target_sources(Tessarine PRIVATE
    $<TARGET_OBJECTS:TessarineEngine>
    $<TARGET_OBJECTS:TessarineProcessor>
    $<TARGET_OBJECTS:TessarineEditor>)

target_compile_definitions(Tessarine
    PUBLIC
        ${TESSARINE_JUCE_DEFINITIONS}
        JUCE_VST3_CAN_REPLACE_VST2=0)

target_compile_options(Tessarine PRIVATE ${TESSARINE_COMPILE_OPTIONS})

# The resources' header is the editor's business alone: only their code is linked here.
add_dependencies(Tessarine TessarineResources)

target_link_libraries(Tessarine
    PRIVATE
        $<TARGET_FILE:TessarineResources>
        juce::juce_audio_utils
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags)

# Under ThreadSanitizer the framework's software rasteriser runs some twenty times slower, and the
# editor's render thread paints the zones with it while holding the message thread's lock: the
# threads the sanitizer is there to watch would spend their time waiting for pixels. Its memory
# accesses are none of ours, so the ThreadSanitizer build leaves that one module uninstrumented: the
# mutexes it takes are still seen (they are intercepted), its plain and atomic accesses are not.
if(TESSARINE_UNINSTRUMENTED_GRAPHICS)
    get_target_property(tessarine_graphics_sources juce::juce_graphics INTERFACE_SOURCES)
    list(FILTER tessarine_graphics_sources INCLUDE REGEX "juce_graphics\\.cpp$")
    set_source_files_properties(${tessarine_graphics_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=thread")
endif()
