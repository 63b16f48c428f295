// The spare folders of a drive, against a plain list of them: over random additions
// and takings, the same ones are kept, the oldest go first past the bound, and a taking
// finds a spare only under its name and the listing it was found in.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <list>
#include <memory>
#include <random>
#include <string>

#include "dos/dos_state.h"

namespace corvane {
namespace {

struct Kept {
  std::string name;
  const Listing* foundIn;
  const HostFolder* folder;  // which spare it is
};

TEST(SpareLinks, KeepAndGiveBackWhatAPlainListWould) {
  std::mt19937 random(7);
  std::vector<std::shared_ptr<const Listing>> listings;
  for (int i = 0; i < 3; ++i) listings.push_back(std::make_shared<Listing>());
  const std::string names[] = {"A", "B", "C", "LONGNAME.DIR", "D0001", "D0002"};
  SpareLinks spares;
  std::list<Kept> model;  // the most recent first
  // The most kept: 256, or a quarter of a lower descriptor limit (never fewer than 16).
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const std::size_t kBound =
      limit.rlim_cur == RLIM_INFINITY
          ? 256
          : std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 16, 256);
  for (int step = 0; step < 20000; ++step) {
    const std::string& name = names[random() % std::size(names)];
    const auto& listing = listings[random() % listings.size()];
    if (random() % 3 != 0) {
      FolderLink link;
      link.dosName = name;
      link.folder = std::make_shared<HostFolder>();
      model.push_front({name, listing.get(), link.folder.get()});
      spares.PushFront(SpareLink{listing, std::move(link)});
      if (model.size() > kBound) model.pop_back();
    } else {
      FolderLink out;
      const bool taken = spares.Take(name, listing, out);
      auto match = std::find_if(model.begin(), model.end(), [&](const Kept& kept) {
        return kept.name == name && kept.foundIn == listing.get();
      });
      ASSERT_EQ(taken, match != model.end()) << "step " << step;
      if (taken) {
        // Of two spares alike, either may come back: the one that did leaves the list.
        auto it = std::find_if(model.begin(), model.end(),
                               [&](const Kept& kept) { return kept.folder == out.folder.get(); });
        ASSERT_NE(it, model.end()) << "step " << step;
        EXPECT_EQ(it->name, name);
        EXPECT_EQ(it->foundIn, listing.get());
        EXPECT_EQ(out.dosName, name);
        model.erase(it);
      }
    }
    ASSERT_EQ(spares.size(), model.size()) << "step " << step;
  }
  // A listing gone: the spares found in it are never taken again, whatever takes its place.
  listings[0] = std::make_shared<Listing>();
  for (const std::string& name : names) {
    FolderLink out;
    EXPECT_FALSE(spares.Take(name, listings[0], out)) << name;
  }
}

}  // namespace
}  // namespace corvane
