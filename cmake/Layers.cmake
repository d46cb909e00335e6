# The code is built in three layers that point one way: editor -> processor -> engine. Each layer is
# an object library whose include path holds its own folder and the folders of the layers below it,
# and nothing else of ours: an include that points the wrong way does not compile.
#
# JUCE itself is compiled once, in the plug-in's shared code (formats/PluginTarget.cmake), which
# takes the three layers' objects. Only the engine's own tests and benchmarks, which must link
# neither the editor nor the plug-in, build the framework's core a second time (TessarineJuceCore).

set(TESSARINE_ENGINE_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/processor/engine)
set(TESSARINE_PROCESSOR_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/processor ${TESSARINE_ENGINE_INCLUDE_DIRS})
set(TESSARINE_EDITOR_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/editor ${TESSARINE_PROCESSOR_INCLUDE_DIRS})

# Results must not depend on the machine: baseline x86-64 and no fused multiply-add.
set(TESSARINE_COMPILE_OPTIONS -ffp-contract=off)

# The framework's core headers with the settings of every build of this tree, without its sources.
function(tessarine_use_juce_core_headers target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:juce::juce_core,INTERFACE_COMPILE_DEFINITIONS>
        ${TESSARINE_JUCE_DEFINITIONS})
    target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:juce::juce_recommended_config_flags,INTERFACE_COMPILE_OPTIONS>
        ${TESSARINE_COMPILE_OPTIONS})
endfunction()

# The framework's headers with the plug-in's own settings, without its sources.
function(tessarine_use_plugin_juce_headers target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tessarine,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tessarine,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:Tessarine,COMPILE_OPTIONS>)
endfunction()

# One layer: its sources, the include folders it may see, and the framework's headers it builds with.
function(tessarine_add_layer target include_dirs juce_headers)
    add_library(${target} OBJECT ${ARGN})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} PRIVATE ${${include_dirs}})

    if(juce_headers STREQUAL "core")
        tessarine_use_juce_core_headers(${target})
    else()
        tessarine_use_plugin_juce_headers(${target})
    endif()
endfunction()

# Executables that link the plug-in's shared code (all three layers and JUCE): tests and benchmarks.
function(tessarine_link_shared_code target)
    target_link_libraries(${target} PRIVATE Tessarine juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_include_directories(${target} PRIVATE ${TESSARINE_EDITOR_INCLUDE_DIRS} $<TARGET_PROPERTY:Tessarine,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tessarine,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE ${TESSARINE_COMPILE_OPTIONS})
endfunction()

# Executables of the engine alone: its objects and the framework's core, nothing of the plug-in.
function(tessarine_link_engine target)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:TessarineEngine>)
    target_link_libraries(${target} PRIVATE TessarineJuceCore)
    target_include_directories(${target} PRIVATE ${TESSARINE_ENGINE_INCLUDE_DIRS})
    tessarine_use_juce_core_headers(${target})
endfunction()
