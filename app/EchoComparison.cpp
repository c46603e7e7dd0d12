#include "app/EchoComparison.h"

#include <algorithm>

namespace echocomparison
{
namespace
{
// Rounds of the diff before it settles the part found so far and goes on
// from there: bounds time and memory for a cable that loses thousands.
constexpr int roundsAtATime = 1024;

/** The furthest x reached on each diagonal k (-d … d) in round d; -1 where none is. */
struct Rounds
{
    std::vector<std::vector<int>> x;
    int at(int d, int k) const
    {
        return d < 0 || k < -d || k > d ? -1
                                        : x[static_cast<std::size_t>(d)][static_cast<std::size_t>(k + d)];
    }
};

/** Round d on diagonal k: the diagonal it came from (k + 1 by adding a byte,
    k - 1 by losing one) and the x it starts from; kFrom is 0 when neither fits. */
int startOf(const Rounds& rounds, int d, int k, int n, int m, int& kFrom)
{
    const int down = rounds.at(d - 1, k + 1);
    const int right = rounds.at(d - 1, k - 1);
    const bool downFits = down >= 0 && down - k <= m;
    const bool rightFits = right >= 0 && right + 1 <= n;
    if (downFits && (!rightFits || down >= right + 1))
    {
        kFrom = k + 1;
        return down;
    }
    if (rightFits)
    {
        kFrom = k - 1;
        return right + 1;
    }
    kFrom = 0;
    return -1;
}

/** Myers' diff of a[0, n) and b[0, m), appending the steps; when the two
    differ by more than roundsAtATime it settles the furthest point reached and
    starts again from there. */
void alignMiddle(const std::uint8_t* a, int n, const std::uint8_t* b, int m, std::vector<Step>& steps)
{
    while (n > 0 || m > 0)
    {
        if (n == 0 || m == 0)
        {
            steps.insert(steps.end(), static_cast<std::size_t>(n + m), n == 0 ? Step::added : Step::lost);
            return;
        }
        Rounds rounds;
        int endD = -1, endK = 0;
        for (int d = 0; d <= std::min(n + m, roundsAtATime) && endD < 0; ++d)
        {
            rounds.x.emplace_back(static_cast<std::size_t>(2 * d + 1), -1);
            for (int k = -d; k <= d; k += 2)
            {
                int kFrom = 0;
                int x = d == 0 ? 0 : startOf(rounds, d, k, n, m, kFrom);
                if (x < 0)
                    continue;
                while (x < n && x - k < m && a[x] == b[x - k])
                    ++x;
                rounds.x.back()[static_cast<std::size_t>(k + d)] = x;
                if (x == n && x - k == m)
                {
                    endD = d;
                    endK = k;
                    break;
                }
            }
        }
        if (endD < 0)
        {
            // The furthest point of the last round stands in for the end.
            endD = static_cast<int>(rounds.x.size()) - 1;
            int best = -1;
            for (int k = -endD; k <= endD; k += 2)
            {
                const int x = rounds.at(endD, k);
                if (x >= 0 && 2 * x - k > best)
                {
                    best = 2 * x - k;
                    endK = k;
                }
            }
        }

        // Back from the end to the start, then the steps in order.
        std::vector<Step> back;
        int x = rounds.at(endD, endK), k = endK;
        const int reachedX = x, reachedY = x - endK;
        for (int d = endD; d > 0; --d)
        {
            int kFrom = 0;
            const int start = startOf(rounds, d, k, n, m, kFrom);
            back.insert(back.end(), static_cast<std::size_t>(x - start), Step::same);
            back.push_back(kFrom == k + 1 ? Step::added : Step::lost);
            x = rounds.at(d - 1, kFrom);
            k = kFrom;
        }
        back.insert(back.end(), static_cast<std::size_t>(x), Step::same);
        steps.insert(steps.end(), back.rbegin(), back.rend());
        a += reachedX;
        n -= reachedX;
        b += reachedY;
        m -= reachedY;
    }
}

struct Run
{
    std::size_t first, end; ///< steps [first, end), all of one kind
    std::size_t sentAt, receivedAt;
};

/** Whether the run can move one step left (right): the same step beside it
    pairs a byte equal to the run's byte on the far side. */
bool canSlide(const std::vector<Step>& steps, const Run& run, const std::vector<std::uint8_t>& sent,
              const std::vector<std::uint8_t>& received, bool left)
{
    const auto length = run.end - run.first;
    const bool lost = steps[run.first] == Step::lost;
    const auto& bytes = lost ? sent : received;
    const auto at = lost ? run.sentAt : run.receivedAt;
    if (left)
        return run.first > 0 && steps[run.first - 1] == Step::same && at > 0 &&
               bytes[at - 1] == bytes[at + length - 1];
    return run.end < steps.size() && steps[run.end] == Step::same && at + length < bytes.size() &&
           bytes[at] == bytes[at + length];
}

void slide(std::vector<Step>& steps, Run& run, bool left)
{
    if (left)
    {
        std::swap(steps[run.first - 1], steps[run.end - 1]);
        --run.first, --run.end, --run.sentAt, --run.receivedAt;
    }
    else
    {
        std::swap(steps[run.first], steps[run.end]);
        ++run.first, ++run.end, ++run.sentAt, ++run.receivedAt;
    }
}

bool holdsWholeMessages(const Run& run, const std::vector<Step>& steps, const std::vector<std::uint8_t>& sent,
                        const std::vector<std::uint8_t>& received, const std::vector<std::size_t>& starts)
{
    const bool lost = steps[run.first] == Step::lost;
    const auto& bytes = lost ? sent : received;
    const auto at = lost ? run.sentAt : run.receivedAt;
    const auto length = run.end - run.first;
    if (bytes[at] != 0xF0 || bytes[at + length - 1] != 0xF7)
        return false;
    const bool onAStart =
        std::binary_search(starts.begin(), starts.end(), run.sentAt) || run.sentAt == sent.size();
    return onAStart && (!lost || run.sentAt + length == sent.size() ||
                        std::binary_search(starts.begin(), starts.end(), run.sentAt + length));
}

/** Each run of lost or of added bytes alone, as late as it goes, or on a
    message's start when it holds whole messages there, or beside a run of
    the other kind. */
void placeRuns(std::vector<Step>& steps, const std::vector<std::uint8_t>& sent,
               const std::vector<std::uint8_t>& received, const std::vector<std::size_t>& starts)
{
    std::size_t sentAt = 0, receivedAt = 0;
    for (std::size_t i = 0; i < steps.size();)
    {
        if (steps[i] == Step::same)
        {
            ++i, ++sentAt, ++receivedAt;
            continue;
        }
        auto end = i;
        while (end < steps.size() && steps[end] == steps[i])
            ++end;
        const bool alone =
            (i == 0 || steps[i - 1] == Step::same) && (end == steps.size() || steps[end] == Step::same);
        const bool lost = steps[i] == Step::lost;
        Run run{i, end, sentAt, receivedAt};
        if (alone)
        {
            while (canSlide(steps, run, sent, received, false))
                slide(steps, run, false);
            // Earlier only onto whole messages, or beside a run of the other
            // kind: a changed byte whose new value equals a neighbour reads as
            // a loss here and a copy there, and is one change.
            auto latest = run;
            while (!holdsWholeMessages(run, steps, sent, received, starts) &&
                   canSlide(steps, run, sent, received, true))
                slide(steps, run, true);
            const bool besideOther = run.first > 0 && steps[run.first - 1] != Step::same;
            if (!holdsWholeMessages(run, steps, sent, received, starts) && !besideOther)
            {
                while (run.first != latest.first)
                    slide(steps, run, false);
            }
        }
        const auto length = run.end - run.first;
        i = run.end;
        sentAt = run.sentAt + (lost ? length : 0);
        receivedAt = run.receivedAt + (lost ? 0 : length);
    }
}
} // namespace

std::vector<Step> align(const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& received,
                        const std::vector<std::size_t>& messageStarts)
{
    // What is the same at both ends needs no diff: one fault costs a pass.
    const auto shorter = std::min(sent.size(), received.size());
    std::size_t head = 0;
    while (head < shorter && sent[head] == received[head])
        ++head;
    std::size_t tail = 0;
    while (tail < shorter - head && sent[sent.size() - 1 - tail] == received[received.size() - 1 - tail])
        ++tail;

    std::vector<Step> steps(head, Step::same);
    alignMiddle(sent.data() + head, static_cast<int>(sent.size() - head - tail), received.data() + head,
                static_cast<int>(received.size() - head - tail), steps);
    steps.insert(steps.end(), tail, Step::same);
    placeRuns(steps, sent, received, messageStarts);
    return steps;
}
} // namespace echocomparison
