#pragma once

#include "look/TemplateLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Every widget state the look and feel draws, each a small picture of its
    own: the one list that the gallery (tools/gallery.cpp, docs/look-gallery.png)
    lays out and the golden tests compare with tests/golden/look/. */
namespace gallerystates
{
using Draw = std::function<void(juce::Graphics&, TemplateLookAndFeel&)>;

struct Picture
{
    juce::String name; ///< the reference picture's file name, without ".png"
    int width, height;
    Draw draw; ///< draws the state at the origin, width x height, through lnf
};

/** All of them, in the gallery's order. */
std::vector<Picture> all();
} // namespace gallerystates
