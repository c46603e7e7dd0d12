#pragma once

#include <cstdint>
#include <vector>

/** How the bytes that came back on a cable from OUT to IN line up with the
    bytes sent: by content, as a diff lines up two texts, so that a lost,
    changed or added byte anywhere (an F0 or F7 too) is found where it
    happened and every later byte is still compared with its own. */
namespace echocomparison
{
enum class Step : std::uint8_t
{
    same,  ///< a sent byte came back as it was
    lost,  ///< a sent byte did not come back
    added, ///< a byte came back that was not sent there
};

/** The fewest lost and added steps that turn sent into received, read left
    to right (a changed byte is a lost and an added step side by side).
    Where losses or additions of equal bytes could sit in several places,
    a run that can hold a whole message (F0 … F7) is put on the message
    starts given (offsets into sent, ascending), a lone loss or addition
    beside one of the other kind (a change), and otherwise as late as it can
    go. Differences past a few thousand are aligned piecewise, so the count
    of lost bytes may then be a little high but the first difference is
    always exact. */
std::vector<Step> align(const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& received,
                        const std::vector<std::size_t>& messageStarts);
} // namespace echocomparison
