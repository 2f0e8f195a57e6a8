/*
 * Tests the reading of site-location files. Bracketed lines start sections, and each later line of
 * a name and three numbers adds a place to the current section; places_of finds a section by name.
 * Other tests list the area files of a folder, read a file from disk with a status that names the
 * file, and read the site files shipped in the geomagnetic data folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/trxloc.hpp"

namespace {

struct Expected {
  const char* name;
  float lon, lat, elev;
};

// A null list means the section was not found. The size is checked first, so the loop never reads
// past the list; the numbers are compared as floats.
void expect_places(const std::vector<trx::LocationPlace>* got, std::vector<Expected> want,
                   const std::string& what) {
  ASSERT_NE(got, nullptr) << what;
  ASSERT_EQ(got->size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*got)[i].name, want[i].name) << what << " place " << i;
    EXPECT_FLOAT_EQ((*got)[i].longitude, want[i].lon) << what << " place " << i;
    EXPECT_FLOAT_EQ((*got)[i].latitude, want[i].lat) << what << " place " << i;
    EXPECT_FLOAT_EQ((*got)[i].elevation, want[i].elev) << what << " place " << i;
  }
}

TEST(LocationFile, SectionsAndPlaces) {
  // Only whole place lines are kept: lines with a missing or non-numeric value, and blank lines,
  // add nothing. A name in quotes may hold a comma, and the values may be split by commas or by
  // spaces.
  const auto f = trx::parse_location_file(
      "before, 1, 2, 3\n"  // ignored: no section yet
      "[A]\n"
      "[B]  \r\n"
      "One, 10.5, 20.25, 100\n"
      "\n"
      "  \n"
      "\"New York, Central Park\" -73.97 40.78 40\n"
      "not a place\n"
      "Short 1 2\n"
      "Bad 1 x 3\n"
      "Two 11 21 -5\n"
      "\n");
  ASSERT_EQ(f.sections.size(), 2u);
  EXPECT_EQ(f.sections[0].name, "A");
  EXPECT_EQ(f.sections[1].name, "B");
  expect_places(f.places_of("A"), {}, "A");
  expect_places(f.places_of("B"),
                {{"One", 10.5f, 20.25f, 100},
                 {"New York, Central Park", -73.97f, 40.78f, 40},
                 {"Two", 11, 21, -5}},
                "B");
  // A section that never appears gives a null list, while "A" gives an empty one.
  EXPECT_EQ(f.places_of("C"), nullptr);
}

TEST(LocationFile, LaterSectionOfTheSameNameWins) {
  const auto f = trx::parse_location_file("[S]\nP 1 2 3\n[T]\nQ 4 5 6\n[S]\n");
  // Both S headers are kept in the list, but places_of answers with the later S. That S is empty,
  // so P from the first S is not found.
  ASSERT_EQ(f.sections.size(), 3u);  // both headers are listed
  expect_places(f.places_of("S"), {}, "later empty S");
  const auto g = trx::parse_location_file("[S]\nP 1 2 3\n[S]\nR 7 8 9\n");
  expect_places(g.places_of("S"), {{"R", 7, 8, 9}}, "later S");
}

TEST(LocationFile, OddHeaders) {
  // Every line starting with "[" is a header, even with no closing bracket.
  const auto f = trx::parse_location_file("[\n[]\n[AB\n [C]\nX 1 2 3\n");
  ASSERT_EQ(f.sections.size(), 3u);
  EXPECT_EQ(f.sections[0].name, "");  // "[" alone: an empty name
  EXPECT_EQ(f.sections[1].name, "");
  EXPECT_EQ(f.sections[2].name, "A");  // the last character is taken as the bracket
  // " [C]" does not start with "[": read as a place line, and it is not one.
  EXPECT_TRUE(f.sections[2].places.size() == 1 && f.sections[2].places[0].name == "X");
}

TEST(LocationFile, AreasAndFiles) {
  char pattern[] = "/tmp/trx-trxloc-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  // Only names ending in .trxloc, in any case, are listed, without their ending. "alpha" comes
  // before "Zeta", so the order does not follow byte values, where "Z" sorts before "a".
  std::ofstream(dir + "Zeta.trxloc") << "[Z]\nZ1 1 2 3\n";
  std::ofstream(dir + "alpha.TRXLOC") << "";
  std::ofstream(dir + "readme.txt") << "";
  EXPECT_EQ(trx::list_location_areas(dir), (std::vector<std::string>{"alpha", "Zeta"}));
  trx::LocationFile file;
  ASSERT_TRUE(trx::read_location_file(dir + "Zeta.trxloc", file).ok());
  expect_places(file.places_of("Z"), {{"Z1", 1, 2, 3}}, "Z");
  const trx::Status missing = trx::read_location_file(dir + "none.trxloc", file);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.file, dir + "none.trxloc");
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(trx::list_location_areas(dir + "absent/").empty());
  std::filesystem::remove_all(pattern);
}

TEST(LocationFile, ShippedSiteFilesRead) {
  for (const char* area : {"China", "Europe"}) {
    trx::LocationFile file;
    const std::string path = std::string(TRX_GEOMAG_DATA_DIR) + "/Location/" + area + ".trxloc";
    ASSERT_TRUE(trx::read_location_file(path, file).ok()) << path;
    ASSERT_FALSE(file.sections.empty()) << area;
    // Every section of each shipped file must hold at least one place.
    for (const auto& s : file.sections) EXPECT_FALSE(s.places.empty()) << area << " " << s.name;
  }
}

}  // namespace
