# Images, font and shader sources are embedded: the plug-in reads no file of its own.
function(tessarine_add_resources target root)
    file(GLOB files CONFIGURE_DEPENDS
        ${root}/resources/images/*.png
        ${root}/resources/fonts/*.ttf
        ${root}/resources/shaders/*.vert
        ${root}/resources/shaders/*.frag)

    juce_add_binary_data(${target} NAMESPACE BinaryData SOURCES ${files})

    # The framework regenerates the embedded data only when the list of files changes: an edited image
    # or font must be embedded again too.
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp
                       APPEND DEPENDS ${files})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
