#pragma once
#include <cstddef>
#include <string>

// The twelve devices a super-LED prompt offers: translated caption, picture file and
// hotkey of each row.
struct PromptPicture {
    std::string caption;
    const char* image;
    const char* hotkey;
};

inline constexpr std::size_t kPromptPictureCount = 12;
// Row index (0 to 11); the caption is translated at each call.
PromptPicture GetPromptPicture(std::size_t index);
