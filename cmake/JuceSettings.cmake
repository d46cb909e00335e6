# The JUCE configuration every build of this tree shares: Debian's JUCE ships no FLAC / Vorbis / curl /
# web-browser code, and nothing here shows a splash screen or reports usage.
set(TESSARINE_JUCE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
