#include "backup/size_sort.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace corvane {

void ExchangeEntries(BackupListArrays& list, int i, int j) {
  std::swap(list.FileSize[i], list.FileSize[j]);
  std::swap(list.NamePart[i], list.NamePart[j]);
  std::swap(list.ExtPart[i], list.ExtPart[j]);
  std::swap(list.FileDir[i], list.FileDir[j]);
}

// How the exchange procedure orders entries of equal size, without making its
// n(n-1)/2 comparisons (it makes about n*n/12 exchanges on a random list).
//
// The procedure is a fixed network of compare-exchanges, so for one size v the places
// of the entries of size v evolve exactly as in the same procedure run on the pattern
// "larger than v" / "equal" / "smaller". On that pattern, with G entries larger than
// v, the passes i < G each take a larger entry to i: the one at i when there is one,
// else the rightmost. The rightmost larger entries h1 > h2 > ... are taken, in that
// order, by the passes d1 < d2 < ... at which i holds no larger entry, and pass dk
// leaves h_k holding either the v-entry from dk, or, when dk holds a smaller entry,
// the rightmost v-entry if it lies right of h_k (else nothing of size v). Seen from
// the v-entries right of h_k, that is a queue: a pass pushes at its bottom (place
// h_k, the lowest so far) either the v-entry from dk or its own top, and a v-entry
// that started between h_k and h_(k-1) joins at the bottom just before pass k. Only
// O(count of v) of those steps are not plain rotations, so each size costs
// O(count log n). The passes from G on then place the v-entries at G, G+1, ...: the
// one already there, else the rightmost one left.
namespace {

// Counts over positions 0..n-1, with the k-th marked position.
class PositionCounts {
 public:
  explicit PositionCounts(int n, int initial = 0) : tree_(n + 1, 0) {
    if (initial)
      for (int k = 1; k <= n; ++k) {
        tree_[k] += initial;
        int up = k + (k & -k);
        if (up <= n) tree_[up] += tree_[k];
      }
    while (top_ * 2 <= n) top_ *= 2;
  }
  void Add(int position, int delta) {
    for (int k = position + 1; k < static_cast<int>(tree_.size()); k += k & -k) tree_[k] += delta;
  }
  // Marks in positions 0..end-1.
  int Before(int end) const {
    int sum = 0;
    for (int k = end; k > 0; k -= k & -k) sum += tree_[k];
    return sum;
  }
  // The position of the k-th mark (k from 1).
  int Select(int k) const {
    int at = 0;
    for (int step = top_; step > 0; step /= 2)
      if (at + step < static_cast<int>(tree_.size()) && tree_[at + step] < k) {
        at += step;
        k -= tree_[at];
      }
    return at;
  }

 private:
  std::vector<int> tree_;
  int top_ = 1;
};

struct Crossing {
  int pass;      // the k before which it joins the queue
  int position;  // where it started
};

class TieOrder {
 public:
  TieOrder(const std::vector<double>& size, int n, const std::function<bool()>& keepGoing)
      : size_(size), n_(n), keepGoing_(keepGoing), larger_(n), result_(n) {}

  // result()[p] = the entry that ends at p; false when stopped.
  bool Run() {
    std::vector<int> byValue(n_);
    std::iota(byValue.begin(), byValue.end(), 0);
    std::stable_sort(byValue.begin(), byValue.end(),
                     [&](int a, int b) { return size_[a] > size_[b]; });
    int placed = 0;
    for (int from = 0; from < n_;) {
      int to = from;
      while (to < n_ && size_[byValue[to]] == size_[byValue[from]]) ++to;
      std::vector<int> group(byValue.begin() + from, byValue.begin() + to);  // by position
      if (!PlaceGroup(group, placed)) return false;
      for (int p : group) larger_.Add(p, 1);
      placed += static_cast<int>(group.size());
      from = to;
    }
    return true;
  }
  const std::vector<int>& Result() const { return result_; }

 private:
  bool Tick(long units) {
    work_ += units;
    if (work_ < kWorkPerPoll) return true;
    work_ = 0;
    return keepGoing_();
  }

  // h_k: the k-th rightmost larger entry at or after G (there are G larger ones).
  int Taken(int k) const { return larger_.Select(G_ - k + 1); }

  bool PlaceGroup(const std::vector<int>& ones, int g) {
    G_ = g;
    const int count = static_cast<int>(ones.size());
    const int passes = G_ - larger_.Before(std::min(G_, n_));  // the d_k, and the h_k
    std::vector<std::pair<int, int>> pushedAt;                 // (pass k, entry) from d_k
    std::vector<Crossing> crossings;                           // by pass, then place down
    std::vector<int> low;                                      // never reached by an h_k
    for (int p : ones) {
      if (p < G_) {
        pushedAt.push_back({p - larger_.Before(p) + 1, p});
      } else {
        int pass = G_ - larger_.Before(p + 1) + 1;
        if (pass > passes)
          low.push_back(p);
        else
          crossings.push_back({pass, p});
      }
    }
    std::reverse(crossings.begin(), crossings.end());
    if (!Tick(count)) return false;

    // The queue as a cyclic sequence with its top at index `top`: a rotation moves the
    // top on, a push inserts just before the top. Inserts are recorded as indexes and
    // resolved afterwards.
    std::vector<std::pair<int, int>> inserts;  // (index, entry)
    int length = 0, top = 0, lastPass = 0;
    auto rotate = [&](long steps) {
      if (length > 0) top = static_cast<int>((top + steps) % length);
    };
    auto push = [&](int entry) {
      inserts.push_back({top, entry});
      ++top;
      ++length;
    };
    std::size_t c = 0, d = 0;
    while (c < crossings.size() || d < pushedAt.size()) {
      int pass = c < crossings.size() ? crossings[c].pass : passes + 1;
      if (d < pushedAt.size()) pass = std::min(pass, pushedAt[d].first);
      rotate(pass - lastPass - 1);
      for (; c < crossings.size() && crossings[c].pass == pass; ++c) push(crossings[c].position);
      if (d < pushedAt.size() && pushedAt[d].first == pass) {
        push(pushedAt[d++].second);
      } else {
        rotate(1);
      }
      lastPass = pass;
    }
    rotate(passes - lastPass);

    // Resolve the inserts into the cyclic sequence, then read it from the top.
    const int queued = length;
    std::vector<int> cyclic(queued);
    PositionCounts freeSlots(queued, 1);
    for (int k = queued - 1; k >= 0; --k) {
      int slot = freeSlots.Select(inserts[k].first + 1);
      cyclic[slot] = inserts[k].second;
      freeSlots.Add(slot, -1);
    }
    if (!Tick(static_cast<long>(queued) * 4)) return false;

    // The queue holds the places of its last `queued` pushes, lowest at the bottom.
    // Pushes run pass by pass once the queue has an entry: the crossings of a pass,
    // then h_k.
    std::vector<std::pair<int, int>> finalPlace;  // (place, entry)
    finalPlace.reserve(count);
    int r = 0;
    long cr = static_cast<long>(crossings.size()) - 1;
    for (int pass = passes; r < queued && pass >= 1; --pass) {
      finalPlace.push_back({Taken(pass), cyclic[(top + queued - 1 - r) % queued]});
      ++r;
      for (; r < queued && cr >= 0 && crossings[cr].pass == pass; --cr, ++r)
        finalPlace.push_back({crossings[cr].position, cyclic[(top + queued - 1 - r) % queued]});
    }
    for (int p : low) finalPlace.push_back({p, p});
    if (!Tick(static_cast<long>(queued) * 4)) return false;

    // From G on: the entry already at G + i, else the rightmost one left.
    std::vector<int> at(count, -1);
    std::vector<std::pair<int, int>> beyond;
    for (auto [place, entry] : finalPlace) {
      if (place < G_ + count)
        at[place - G_] = entry;
      else
        beyond.push_back({place, entry});
    }
    std::sort(beyond.begin(), beyond.end(), std::greater<>());
    std::size_t next = 0;
    for (int i = 0; i < count; ++i) result_[G_ + i] = at[i] >= 0 ? at[i] : beyond[next++].second;
    return Tick(count);
  }

  static constexpr long kWorkPerPoll = 4096;
  const std::vector<double>& size_;
  int n_;
  const std::function<bool()>& keepGoing_;
  PositionCounts larger_;  // entries larger than the size being placed
  std::vector<int> result_;
  int G_ = 0;
  long work_ = 0;
};

template <class T>
void Permute(std::vector<T>& field, const std::vector<int>& from) {
  std::vector<T> moved(from.size());
  for (std::size_t k = 0; k < from.size(); ++k) moved[k] = field[from[k]];
  std::copy(moved.begin(), moved.end(), field.begin());
}

}  // namespace

bool SortLargestFirst(BackupListArrays& list, int count, const std::function<bool()>& keepGoing) {
  if (count < 2) return true;
  TieOrder order(list.FileSize, count, keepGoing);
  if (!keepGoing() || !order.Run()) return false;
  Permute(list.FileSize, order.Result());
  Permute(list.NamePart, order.Result());
  Permute(list.ExtPart, order.Result());
  Permute(list.FileDir, order.Result());
  return true;
}

}  // namespace corvane
