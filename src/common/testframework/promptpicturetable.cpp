/*
 * Serves the picture prompt's rows from a constant table that holds captions untranslated, so each
 * call gives the text in the language then in use.
 */
#include "common/testframework/promptpicturetable.h"

#include <array>

#include "common/foundation/translator.h"

namespace {

struct PictureRow {
    const char* caption;
    const char* image;
    const char* hotkey;
};

// A row's position is its index, so reordering rows changes what callers get.
constexpr std::array<PictureRow, kPromptPictureCount> kRows = {{
    {"Keyboard", "kbDevice.BMP", "k"},
    {"Hard Drive", "HDSCSI.BMP", "h"},
    {"CDROM Drive", "cdrom.BMP", "c"},
    {"Floppy Drive", "diskette.BMP", "f"},
    {"Tape Drive", "TAPE.BMP", "t"},
    {"Zip Drive", "zipDrive.BMP", "z"},
    {"DVD Drive", "DVD.BMP", "v"},
    {"Green Power LED", "PowerLed.BMP", "p"},
    {"Red Power LED", "PowerLed.BMP", "l"},
    {"CDRW Drive", "CDRWM.BMP", "r"},
    {"DVDRW Drive", "DVD.BMP", "w"},
    {"Combo Drive", "cdrom.BMP", "m"},
}};

}  // namespace

PromptPicture GetPromptPicture(std::size_t index)
{
    // An index of 12 or more throws std::out_of_range.
    const PictureRow& row = kRows.at(index);
    return {Translate(row.caption), row.image, row.hotkey};
}
