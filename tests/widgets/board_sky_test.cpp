/*
 * Checks the weather, sun and moon parts of the board against a fake weather service. A load first
 * searches for the place the user typed and then asks for the forecast at the coordinates found,
 * so without a usable match there is no forecast request. Tests set the place, hand the fake a
 * pair of answers, search first and forecast second, and call load(). The pair stays in force for
 * later loads until another one is set. What an earlier load found stays in the feed, which is why
 * the failure tests load a good answer before a bad one.
 */
#include "tests/fakes/fake_weather_api.h"
#include "tests/widgets/feed_fixture.h"

namespace {

class SkyTest : public FeedFixture {
protected:
  void SetUp() override {
    FeedFixture::SetUp();
    // Both services are sent to the one fake, which keeps searches and forecasts apart, so the
    // tests can count each kind.
    changes = [this](BoardFeed::Places& p) { p.geocoding = p.forecast = api.origin(); };
  }
  // One weather load, 600 seconds after the last.
  QJsonObject load() {
    advance(601);
    return board({"weather"});
  }
  // The last member makes the server stall when true, as the test of the stalled service does.
  static FakeHttpServer::Reply ok(const QByteArray& body) { return {200, body, false}; }

  FakeWeatherApi api;
};

const QByteArray kBerlin = FakeWeatherApi::match("Berlin", "52.52", "13");

TEST_F(SkyTest, QueriesCarryThePlaceWholeAndTheCoordinatesAsNumbers) {
  struct Case {
    const char* typed;
    const char* sent;
  };
  // These characters have a meaning of their own in a query: an '&' left as it is would begin
  // another parameter, and a '+' may be read as a blank. Blanks at the ends are trimmed, the one
  // inside the name stays.
  const Case cases[] = {{"A&B=C+D", "A&B=C+D"}, {"  São Paulo \n", "São Paulo"}, {"x?y#z/%", "x?y#z/%"}};
  api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("20", "0")));
  for (const Case& c : cases) {
    setup->write("place", QString::fromUtf8(c.typed));
    load();
  }
  const auto searches = api.searches();
  ASSERT_EQ(searches.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(searches[i].queryItemValue("name", QUrl::FullyDecoded), QString::fromUtf8(cases[i].sent));
    EXPECT_EQ(searches[i].queryItemValue("count"), "1");
    // Exactly name and count; a place that broke apart at its '&' would add a third item.
    EXPECT_EQ(searches[i].queryItems().size(), 2);
  }
  const auto forecasts = api.forecasts();
  ASSERT_EQ(forecasts.size(), 3u);
  // The answer gives the longitude as 13 and the query says 13.0: whole numbers are written with
  // one decimal.
  EXPECT_TRUE(forecasts[0].query().startsWith("latitude=52.52&longitude=13.0&")) << forecasts[0].query().toStdString();
  EXPECT_EQ(forecasts[0].queryItemValue("current"), "temperature_2m,weather_code");
  EXPECT_EQ(forecasts[0].queryItemValue("daily"), "sunrise,sunset");
  EXPECT_EQ(forecasts[0].queryItemValue("timezone"), "auto");
  EXPECT_EQ(forecasts[0].queryItemValue("forecast_days"), "1");
}

TEST_F(SkyTest, CoordinatesAreWrittenShortestInFixedNotationAndReadBackTheSame) {
  setup->write("place", "Somewhere");
  // The digits are the fewest that read back as the same double, so 0.30000000000000004 needs all
  // of its digits while 0.0009 stays short. Exponents are written out: 1e-7 becomes 0.0000001 and
  // 1e2 becomes 100.0.
  const char* cases[][3] = {{"-33.8688", "151.2093", "latitude=-33.8688&longitude=151.2093"},
                            {"0", "-0.1", "latitude=0.0&longitude=-0.1"},
                            {"1e-7", "0.30000000000000004", "latitude=0.0000001&longitude=0.30000000000000004"},
                            {"0.0009", "-0.00012", "latitude=0.0009&longitude=-0.00012"},
                            {"0", "1e2", "latitude=0.0&longitude=100.0"},
                            {"89.99999999999999", "-179.5", "latitude=89.99999999999999&longitude=-179.5"}};
  for (const auto& c : cases) {
    api.answer(ok(FakeWeatherApi::match("X", c[0], c[1])), ok(FakeWeatherApi::forecast("1", "1")));
    load();
    EXPECT_TRUE(api.forecasts().back().query().startsWith(c[2])) << api.forecasts().back().query().toStdString();
  }
  // The smallest number there is, written out whole.
  api.answer(ok(FakeWeatherApi::match("X", "5e-324", "1")), ok(FakeWeatherApi::forecast("1", "1")));
  load();
  // The 5 is the 324th decimal, so 323 zeros stand before it.
  EXPECT_TRUE(api.forecasts().back().query().startsWith("latitude=0." + QString(323, '0') + "5&longitude=1.0&"));
}

TEST_F(SkyTest, TemperaturesAndWeatherWordsOfTheAnswer) {
  struct Case {
    const char* temperature;
    const char* code;
    const char* temp;
    const char* text;
  };
  // Halves round to the even neighbour: 22.5 gives 22, 23.5 gives 24 and -1.5 gives -2. The sign
  // outlives the rounding, so -0.3 and even -0 show as "-0°". A code loses its fraction, 2.9
  // counting as 2, and codes outside the known ranges, such as -1 or 1e300, read "Regen". Members
  // of the wrong type count as 0, so the text "3" gives "Klar" and not "Bewölkt".
  const Case cases[] = {
      {"21.4", "2", "21°", "Überwiegend klar"}, {"22.5", "61", "22°", "Regen"}, {"23.5", "100", "24°", "Regen"},
      {"-0.3", "3", "-0°", "Bewölkt"},           {"5", "2.9", "5°", "Überwiegend klar"},
      {"-0.0", "0", "-0°", "Klar"},              {"-0", "0", "-0°", "Klar"},
      {"-0e3", "0", "-0°", "Klar"},              {"0.0", "0", "0°", "Klar"},
      {"-0.0001", "0", "-0°", "Klar"},           {"-0.5", "0", "-0°", "Klar"},
      {"-1.5", "0", "-2°", "Klar"},              {"0.5", "0", "0°", "Klar"},
      {"5", "-1", "5°", "Regen"},               {"5", "1e300", "5°", "Regen"},
      {"5", "-1e300", "5°", "Regen"},           {"null", "null", "0°", "Klar"},
      {"\"warm\"", "\"3\"", "0°", "Klar"},      {"5", "95", "5°", "Gewitter"},
      {"5", "45", "5°", "Nebel"},               {"5", "57", "5°", "Niesel"},
      {"5", "86", "5°", "Schnee"},              {"5", "80", "5°", "Schauer"},
  };
  setup->write("place", "Berlin");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.temperature) + " " + c.code);
    api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast(c.temperature, c.code)));
    const QJsonObject weather = load().value("weather").toObject();
    // The whole object is compared, so a member too many fails as well as a wrong one.
    EXPECT_EQ(weather, (QJsonObject{{"place", "Berlin"}, {"temp", QString::fromUtf8(c.temp)},
                                    {"text", QString::fromUtf8(c.text)}, {"missing", ""}}));
  }
  // Code 3 was "Bewölkt" above; after the change of language the same code must come out in
  // English.
  store("en");
  api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("1", "3")));
  EXPECT_EQ(load().value("weather").toObject().value("text"), "Cloudy");
}

TEST_F(SkyTest, AHugeTemperatureIsWrittenOutWhole) {
  setup->write("place", "Berlin");
  api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("1e300", "0")));
  const QString temp = load().value("weather").toObject().value("temp").toString();
  // 1e300 has 301 digits, and the degree sign is one more. The digits after the leading zeros are
  // those of the nearest double, which is not exactly 1e300.
  EXPECT_EQ(temp.size(), 302);
  EXPECT_TRUE(temp.startsWith("100000000000000005250476")) << temp.toStdString();
  EXPECT_TRUE(temp.endsWith("°"));
}

TEST_F(SkyTest, SunTimesAndTheMoon) {
  struct Case {
    const char* sunrise;
    const char* sunset;
    double wall;
    const char* rise;
    const char* set;
    const char* moon;
  };
  // A sun time is what follows the last 'T', cut to five characters: "04:43:10" gives "04:43",
  // "TT2024T5" gives "5", a lone "T" and the number 3 give nothing. The moon takes 29.530588 days
  // for a round: half a round after the first wall time, 14.765294 days, it is at 100 %, and a
  // quarter before it at 50 %.
  const Case cases[] = {
      {"\"2024-06-21T04:43\"", "\"2024-06-21T21:33\"", 947182440, "04:43", "21:33", "0 %"},
      {"\"04:43:10\"", "\"T\"", 947182440 + 14.765294 * 86400, "04:43", "", "100 %"},
      {"3", "\"TT2024T5\"", 947182440 - 29.530588 * 86400 / 4, "", "5", "50 %"},
  };
  setup->write("place", "Berlin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rise);
    // The moon follows this wall time, while advance() is there to make the next load due.
    wall->store(c.wall);
    api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("1", "1", c.sunrise, c.sunset)));
    advance(601);
    EXPECT_EQ(board({"sun"}).value("sun").toObject(),
              (QJsonObject{{"rise", c.rise}, {"set", c.set}, {"moon", c.moon}, {"missing", ""}}));
  }
}

TEST_F(SkyTest, GeocodingFailuresForgetBothAndForecastFailuresKeepThem) {
  setup->write("place", "Berlin");
  api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("20", "0")));
  const QJsonObject known = load();
  ASSERT_EQ(known.value("weather").toObject().value("temp"), "20°");
  const QJsonValue weather = known.value("weather"), sun = known.value("sun");

  struct Case {
    const char* name;
    FakeHttpServer::Reply forecast;
    bool keepsWeather;
    bool keepsSun;
  };
  // The two halves of a forecast are judged apart. An answer with "daily" alone brings new sun
  // times and keeps the old weather, one with "current" alone does the reverse, and an answer that
  // is no object keeps both.
  const Case forecasts[] = {
      {"an error page", {500, "<html>oops</html>", false}, true, true},
      {"not an object", ok("[1, 2]"), true, true},
      {"no current", ok(R"({"daily": {"sunrise": ["T01:00"], "sunset": ["T02:00"]}})"), true, false},
      {"no daily", ok(R"({"current": {"temperature_2m": 3, "weather_code": 0}})"), false, true},
  };
  for (const Case& c : forecasts) {
    SCOPED_TRACE(c.name);
    // A good load restores the known state first, so that no case leans on what the one before it
    // left behind.
    api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("20", "0")));
    load();
    api.answer(ok(kBerlin), c.forecast);
    const QJsonObject b = load();
    EXPECT_EQ(b.value("weather") == weather, c.keepsWeather);
    EXPECT_EQ(b.value("sun") == sun, c.keepsSun);
  }

  const QByteArray searches[] = {"<html>Bad gateway</html>",
                                 R"({"results": []})",
                                 R"({"results": "Berlin"})",
                                 R"({"results": [3]})",
                                 R"({"results": [{"name": "Berlin", "latitude": "52", "longitude": 13}]})",
                                 R"({"results": [{"name": "Berlin", "latitude": 52}]})",
                                 R"({"other": 1})"};
  for (const QByteArray& search : searches) {
    SCOPED_TRACE(search.toStdString());
    api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("20", "0")));
    load();
    api.answer({404, search, false}, ok(FakeWeatherApi::forecast("20", "0")));
    const QJsonObject b = load();
    // The object holds "missing" and nothing else. Other tests rely on this when they check for a
    // size of 1.
    EXPECT_EQ(b.value("weather").toObject(), (QJsonObject{{"missing", "Bitte im Programm einen Ort eintragen."}}));
    EXPECT_EQ(b.value("sun").toObject(), (QJsonObject{{"missing", "Bitte im Programm einen Ort eintragen."}}));
  }
}

TEST_F(SkyTest, ABlankPlaceAsksNothingAndAMatchWithoutNameShowsThePlace) {
  setup->write("place", "  \t ");
  api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("20", "0")));
  // The forecast set above would give a full weather object, so the single member shows that the
  // blank place stopped the load before the search.
  EXPECT_EQ(load().value("weather").toObject().size(), 1);
  EXPECT_TRUE(api.searches().empty());

  setup->write("place", " Kleinstadt ");
  api.answer(ok(FakeWeatherApi::match("null", "50", "8")), ok(FakeWeatherApi::forecast("20", "0")));
  // The place appears trimmed, as it is also sent in the search.
  EXPECT_EQ(load().value("weather").toObject().value("place"), "Kleinstadt");
}

TEST_F(SkyTest, AnOversizedAnswerIsRefused) {
  setup->write("place", "Berlin");
  // Valid JSON, but beyond the 8 MiB any answer may have.
  const QByteArray huge = R"({"results": [{"name": "Berlin", "latitude": 52, "longitude": 13, "pad": ")" +
                          QByteArray(9 * 1024 * 1024, 'x') + R"("}]})";
  api.answer(ok(huge), ok(FakeWeatherApi::forecast("20", "0")));
  EXPECT_EQ(load().value("weather").toObject().size(), 1);
  EXPECT_TRUE(api.forecasts().empty());
}

TEST_F(SkyTest, AStalledServiceYieldsNothingAndTheStepGoesOn) {
  setup->write("place", "Berlin");
  api.answer(ok(kBerlin), ok(FakeWeatherApi::forecast("20", "0")));
  load();
  api.answer(ok(kBerlin), {200, {}, true});
  // load() has to come back although the forecast never finishes. The stall counts as a failed
  // forecast, so the 20° of the load before remain.
  const QJsonObject b = load();
  EXPECT_EQ(b.value("weather").toObject().value("temp"), "20°");
  EXPECT_FALSE(BoardFeed::Testing::busy(feed()));
}

TEST_F(SkyTest, APlaceNameOfTheAnswerIsCutShort) {
  setup->write("place", "Berlin");
  api.answer(ok(FakeWeatherApi::match(QByteArray(5000, 'B'), "52.52", "13")), ok(FakeWeatherApi::forecast("20", "0")));
  // The cut is made on the name from the answer: 5000 letters come in and the first 200 are shown.
  EXPECT_EQ(load().value("weather").toObject().value("place"), QString(200, QLatin1Char('B')));
}

}  // namespace
