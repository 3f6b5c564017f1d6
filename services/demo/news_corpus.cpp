/*
 * Holds the invented news from which the demonstration pages are written, as constant tables
 * behind two read-only accessors. Each topic has a pool of stories, a headline with its opening,
 * and a pool of background sentences that can be put after any of them; one pool of closing
 * sentences serves all topics. MakeCorpus joins a topic's two arrays with their lengths, and
 * CORPORA lines the results up by NewsTopic value. demo_content.cpp picks stories and sentences by
 * index, so an entry's position carries meaning. Nothing here changes while the program runs, so
 * the services' threads can read it without a lock.
 */
#include "news_corpus.h"

#include <iterator>

namespace {

// An entry's index is its identity: SelectStories shuffles indexes, ListNews gives out index + 1
// as the headline's id, and ComposeStory hashes the index to choose the sentences that follow. The
// river accord at index 0 has id 1, the reopened embassies at index 11 have id 12. Inserting or
// moving an entry changes which story an id stands for. Appending one keeps the old ids, but still
// changes what a seed selects, because the shuffle starts from the pool's last index.
const StoryEntry WORLD_STORIES[] = {
    {"Valdoria and Marovia sign river water accord",
     "The neighbouring states of Valdoria and Marovia agreed on Tuesday to share the waters of "
     "the Teller River under a ten-year plan, ending a dispute that had closed two border "
     "crossings since spring. Farmers on both banks will draw equal shares during the dry season."},
    {"Kestrel Isles vote to keep their old flag",
     "Voters in the Kestrel Isles chose by a narrow margin to keep the blue and white flag that "
     "has flown over the islands for ninety years. Turnout was the highest the archipelago has "
     "seen, with ferries running late into the night to carry ballots to the count."},
    {"Ostrenland&apos;s new rail link opens a year early",
     "The high plateau line linking the capital of Ostrenland with its northern ports opened to "
     "passengers a full year ahead of plan. Engineers credited a mild winter and a new tunnel "
     "boring method for the early finish."},
    {"Storm season ends quietly across the Tarsa coast",
     "Forecasters in Tarsa declared the storm season over after the calmest autumn in two "
     "decades. Fishing fleets that had stayed in harbour for weeks last year have been at sea "
     "almost without a break."},
    {"Quelbar lifts curfew after calm elections",
     "Authorities in Quelbar lifted the nightly curfew imposed before the general election, "
     "saying the vote and the days after it had passed without serious incident. Markets in the "
     "old city reopened their evening stalls within hours."},
    {"Summit in Port Ellery ends with fishing deal",
     "Ministers from six coastal nations left the summit in Port Ellery with an agreement to cut "
     "the northern cod catch by a fifth for three years. Scientists had warned that the stock "
     "was close to collapse."},
    {"Marovia opens its archives to historians",
     "The government of Marovia will open its state archives from the last century to "
     "researchers from next month. Historians hope the files will settle long-running arguments "
     "about the country&apos;s founding years."},
    {"Mayor S&#225;nchez greets first flight to Altamira Nueva",
     "Mayor Elena S&#225;nchez welcomed the first direct flight between the capital and the "
     "mountain town of Altamira Nueva, a route that replaces a nine-hour bus ride. Local hotels "
     "report bookings up sharply for the winter."},
    {"Valdorian lake bird counts rise for third year",
     "Volunteers counting birds around Lake Vesna in Valdoria recorded more herons and grebes "
     "than at any time since records began. Wardens say a ban on motorboats has let the reed "
     "beds recover."},
    {"Aid convoy reaches flooded valleys in Tarsa",
     "A convoy of forty trucks carrying food, blankets and water pumps reached the flooded "
     "valleys of eastern Tarsa after crews cleared a landslide from the only road. Relief "
     "workers said villages had been cut off for eleven days."},
    {"Kestrel Isles court rules on fishing rights",
     "The high court of the Kestrel Isles ruled that small family boats keep their right to fish "
     "inside the three-mile zone, overturning a licence scheme that had favoured large trawlers."},
    {"Ostrenland and Quelbar reopen embassies",
     "Ostrenland and Quelbar restored full diplomatic ties after a break of six years, with both "
     "foreign ministers raising flags over reopened embassies on the same morning. Trade talks "
     "are set to follow in the new year."},
};

// ComposeStory takes neighbouring sentences from here, starting at h / 4 modulo the count and
// wrapping at the end. With h = 39 the remainder by 4 is 3, so the story is a short one with two
// sentences; 39 / 4 = 9 gives index 9 and then index 0. The last entry can thus stand before the
// first, and any entry can come directly after the opening, so no sentence may lean on the one
// above it in the table.
const char* const WORLD_BACKGROUND[] = {
    "Diplomats from the region described the atmosphere of the talks as businesslike, with "
    "delegations meeting late into the evening to settle the final wording.",
    "The agreement still has to be approved by the parliaments concerned, a step officials "
    "expect to take several months.",
    "Observers from neighbouring countries welcomed the news and said it could serve as a model "
    "for other disputes along the coast.",
    "Local newspapers gave the story their front pages, and crowds gathered in the main square "
    "of the capital to follow the announcements on a large screen.",
    "Critics warned that the plan leaves several questions open, among them who will pay for "
    "the work and how progress will be checked.",
    "A spokesman for the foreign ministry said the government was &apos;cautiously hopeful&apos; "
    "and would publish the full text later in the week.",
    "In the border towns most affected, shopkeepers said they hoped the change would bring "
    "back the travellers and traders who had stayed away for much of the year.",
    "The talks were chaired by a retired judge from a neutral country, who praised both "
    "sides for their patience during the long sessions.",
    "Ordinary citizens interviewed on the streets of the capital spoke of relief, though "
    "many said they would wait to see real change before celebrating.",
    "Regional newspapers noted that the last agreement of this kind took almost a decade to "
    "reach and was signed in the same hall.",
};

// Shown for FeedCategory::Local, which TopicOf maps to NewsTopic::National. Both "us" of news
// service 1 and "National" of news service 2 draw from this pool, but the service number and
// section name go into the selection hash, so each has its own choice and order. A story that
// appears in both keeps the same id and text, since ComposeStory hashes the topic and index and
// not the section.
const StoryEntry NATIONAL_STORIES[] = {
    {"Harlow Falls rebuilds its covered bridge",
     "Residents of Harlow Falls celebrated the reopening of the town&apos;s covered bridge, "
     "rebuilt plank by plank after a spring flood carried away its middle span. Carpenters used "
     "timber from the original structure wherever they could."},
    {"Northgate County schools add a fourth day of music",
     "Public schools in Northgate County will teach music four days a week from the autumn term, "
     "after parents and teachers raised the money for forty new instruments at a summer fair."},
    {"Cedar Bluff votes to keep its library open late",
     "The council of Cedar Bluff voted unanimously to keep the public library open until ten at "
     "night on weekdays, citing a surge of students and shift workers using its reading rooms."},
    {"Wildfire crews contain blaze near Pine Hollow",
     "Firefighters contained a grass fire that had burned across two thousand acres east of Pine "
     "Hollow. No homes were lost, and the highway closed on Sunday reopened on Monday morning."},
    {"Lake Emory ferry returns after engine repairs",
     "The ferry that links the two shores of Lake Emory is back in service after six weeks of "
     "engine repairs. Commuters had faced a drive of more than an hour around the lake."},
    {"State fair sets record for pumpkin weights",
     "A pumpkin weighing just over two thousand pounds took first prize at the state fair, beating "
     "the old record by forty pounds. Its grower, a retired postman, said the secret was patience."},
    {"Rivertown&apos;s old mill becomes a market hall",
     "The brick mill that stood empty on the Rivertown waterfront for thirty years has reopened "
     "as a covered market with space for sixty traders, a bakery school and a small stage."},
    {"Census shows growth in small prairie towns",
     "New census figures show several small prairie towns growing for the first time in decades, "
     "as families move in search of lower rents and jobs that can be done from home."},
    {"Volunteers restore trail along Granite Ridge",
     "More than two hundred volunteers spent the weekend rebuilding washed-out sections of the "
     "Granite Ridge trail, hauling stone by hand to places no vehicle can reach."},
    {"Coastal towns test new storm warning sirens",
     "Sirens sounded along the coast at noon on Saturday as towns tested a new warning system. "
     "Officials asked residents to report any spot where the signal could not be heard."},
    {"City of Maple Run opens its first night bus",
     "Maple Run has started its first night bus service, running every forty minutes between "
     "the hospital, the rail station and the university from midnight until five."},
    {"Judge Ad&#225;n Ruiz sworn in at county court",
     "Ad&#225;n Ruiz was sworn in as the first judge of the new family court in Brookfield "
     "County, promising shorter waits for hearings that now take up to a year to schedule."},
};

// ComposeStory puts one blank before each sentence it adds, so an entry neither begins nor ends
// with a blank. Quotation marks and apostrophes are written as &apos; because the text has to be
// page text already: content_model.h promises that it can be written into a page as it is.
const char* const NATIONAL_BACKGROUND[] = {
    "Town officials said the project was paid for by a mix of state grants and local "
    "donations, without any rise in property taxes.",
    "Residents interviewed on Main Street were mostly pleased, though some worried about "
    "parking and the noise of the building work.",
    "The county plans to hold a public meeting next month to hear ideas for similar projects "
    "in neighbouring towns.",
    "Local businesses reported a busy weekend, and the diner across from the town hall ran out "
    "of pie by early afternoon.",
    "State officials are watching the results closely and may extend the scheme to other "
    "counties if it proves a success.",
    "&apos;We did this together,&apos; one organiser said, thanking the families who gave their "
    "evenings and weekends to the effort.",
    "The mayor thanked the volunteers, the fire department and the high school students who "
    "helped with the planning over the past two years.",
    "Similar efforts in nearby towns have drawn visitors from across the state, and local "
    "hotels hope for a busy season ahead.",
    "Older residents recalled how the town looked when they were children and said it was "
    "good to see the place cared for again.",
    "A small ceremony was held on Saturday morning, with coffee and doughnuts served by "
    "members of the local historical society.",
};

// The compiler joins neighbouring string literals with nothing between them, so each line of an
// opening except its last ends with a blank inside the quotes: "helped " and "by strong" become
// "helped by strong". Without that blank two words run together on the page. The comma after the
// headline is what separates the two fields of an entry.
const StoryEntry BUSINESS_STORIES[] = {
    {"Corvex Systems profit beats forecasts",
     "Corvex Systems reported third-quarter profit well above analysts&apos; forecasts, helped "
     "by strong sales of its office network equipment to schools and hospitals."},
    {"Halden Motors to build new plant in the south",
     "Halden Motors will build a plant for small delivery vans on the site of a former steel "
     "works, creating about eighteen hundred jobs when production starts in two years."},
    {"Brightwater Foods buys regional bakery chain",
     "Brightwater Foods agreed to buy the forty-shop Crumb and Crust bakery chain, its first "
     "step into fresh bread. The price was not disclosed."},
    {"Tallis Bank cuts fees for small businesses",
     "Tallis Bank will drop monthly account fees for businesses with fewer than ten staff, a "
     "move rivals are expected to match before the end of the year."},
    {"Nimbus Air adds routes as travel recovers",
     "Budget carrier Nimbus Air will add eleven routes next spring as bookings return to their "
     "highest level in four years. The airline also ordered six new jets."},
    {"Retail sales rise for a fifth straight month",
     "Retail sales rose for the fifth month in a row, led by furniture, garden supplies and "
     "sporting goods, according to figures released by the commerce office."},
    {"Quarry Lane Capital opens fund for farm start-ups",
     "Investment firm Quarry Lane Capital launched a fund to back young companies working on "
     "farm machinery, irrigation and crop storage, with the first loans due in January."},
    {"Copper prices climb on mine strike fears",
     "Copper prices rose to a six-month high as traders weighed the risk of a strike at two "
     "large mines. Workers are due to vote on a pay offer at the end of the week."},
    {"Harbour shipping rates ease after busy summer",
     "Container rates from the main harbour fell for the third week running as the summer rush "
     "of imports faded and more ships returned to service after repairs."},
    {"Orchard Telecom&apos;s chief to step down",
     "The chief executive of Orchard Telecom will step down next spring after nine years in the "
     "post. The board has begun a search that will include candidates from outside the company."},
    {"Small firms report easier access to credit",
     "A survey of small firms found that more of them obtained loans this quarter than at any "
     "time in three years, though rates remain higher than many would like."},
    {"Fabrica Dami&#225;n expands textile exports",
     "The family-owned textile maker Fabrica Dami&#225;n will double its exports of woollen "
     "blankets after winning contracts with three department store groups."},
};

// The commas alone decide how many sentences there are. If one between two entries were lost, the
// compiler would join both into a single string without complaint, std::size would give 9 instead
// of 10, and the two sentences would stand on the page with no blank between them. Check the
// commas after each edit that adds or moves an entry.
const char* const BUSINESS_BACKGROUND[] = {
    "Shares in the company rose in early trading before settling slightly higher by the close.",
    "Analysts said the results showed that demand was holding up better than many had feared "
    "at the start of the year.",
    "The company said it would give more details about its plans at an investor meeting in "
    "the spring.",
    "Trade groups welcomed the news but warned that costs for energy and transport remain high "
    "for many firms.",
    "The announcement comes as several competitors look for ways to cut costs and reach new "
    "customers outside their home markets.",
    "Union representatives said they would study the plans closely and asked for talks on "
    "working hours and training.",
    "The company employs several thousand people across the country and has grown steadily "
    "over the past decade despite tough competition.",
    "Economists said the figures fit a broader pattern of cautious spending by households "
    "and steady investment by firms in new equipment.",
    "Suppliers in the region are expected to benefit, and several have already begun hiring "
    "to prepare for larger orders next year.",
    "The board said it remains committed to paying a dividend and will review its plans "
    "again when the annual results are published.",
};

// Twelve stories is exactly the longest list SelectStories asks for, 8 + h % 5: a remainder of 4
// shows the whole pool, a remainder of 0 leaves four stories out. A pool of 10 would still work,
// as the length is capped at the pool's size, but remainders 2, 3 and 4 would then all give 10
// headlines. The "Movies" section of news service 2 uses this pool too, so stage and album news
// also appears under that title.
const StoryEntry ENTERTAINMENT_STORIES[] = {
    {"Lantern Road tops the box office again",
     "The family adventure Lantern Road stayed at the top of the box office for a third weekend, "
     "drawing crowds with its story of two sisters crossing a snowbound valley."},
    {"Festival in Cedar Bluff honours silent films",
     "The Cedar Bluff film festival will open with a silent comedy accompanied by a live "
     "orchestra, part of a week celebrating the early years of cinema."},
    {"Singer Mara Quill announces farewell tour",
     "Singer Mara Quill will play thirty cities on a farewell tour next year, closing with two "
     "nights in the concert hall where she gave her first professional show."},
    {"Director&apos;s cut of The Glass Harbour to screen",
     "A longer cut of the mystery The Glass Harbour, with twenty minutes of scenes never shown "
     "in cinemas, will screen at a handful of theatres next month."},
    {"Comedy Small Hours wins audience award",
     "The low-budget comedy Small Hours, filmed in eighteen days in a closed-down hotel, won the "
     "audience award at the autumn festival and has found a distributor."},
    {"Animated Paper Moon delayed until summer",
     "The studio behind the animated feature Paper Moon has moved its release to next summer to "
     "finish work on the film&apos;s final sequence."},
    {"Theatre revival of Winter Orchard sells out",
     "A revival of the stage drama Winter Orchard sold out its whole run within a day, and the "
     "producers are looking for a larger theatre to extend it."},
    {"Young cast shines in The Lighthouse Keepers",
     "Critics praised the young cast of The Lighthouse Keepers, a coming-of-age story set on a "
     "rocky island, for performances that carry the quiet film."},
    {"Documentary on river towns earns praise",
     "A documentary following three river towns through a year of floods and festivals earned "
     "warm reviews after its premiere and will reach cinemas in the spring."},
    {"Actress F&#225;tima Rhee to lead space drama",
     "F&#225;tima Rhee has been cast as the commander of a failing research station in the "
     "space drama Far Meridian, which begins filming in the new year."},
    {"Old cinema on Elm Street reopens",
     "The single-screen cinema on Elm Street reopened after a two-year restoration that brought "
     "back its painted ceiling and the original neon sign."},
    {"Soundtrack album of Lantern Road hits number one",
     "The soundtrack of Lantern Road went to number one on the album chart, the first film score "
     "to do so in several years."},
};

// A story whose hash is divisible by 4 takes the whole pool, each sentence once, in circular
// order: h = 28 starts at 28 / 4 = 7 and runs 7, 8, 9, 0 and on to 6. A sentence added here
// therefore lengthens all such stories of the topic. Keep the longest opening, all background and
// all closings together, with the page around them, within STORY_PAGE_LIMIT, since the ticker
// takes only the first 4096 bytes of a story page.
const char* const ENTERTAINMENT_BACKGROUND[] = {
    "Early screenings drew long queues, and several cinemas added late shows to meet demand.",
    "The production was shot over a single season, largely on location and with a small crew.",
    "Reviewers singled out the music and the photography, though a few found the middle "
    "section slow.",
    "Tickets go on sale at the end of the month through the usual outlets and at the box office.",
    "The studio said it was pleased with the response and hinted that a sequel was being "
    "discussed.",
    "Fans who gathered outside the premiere waited for hours in the cold for a glimpse of the "
    "cast on the red carpet.",
    "The film was made on a modest budget and spent several years in development before a "
    "small studio agreed to back it.",
    "Its director, who also wrote the script, said the story grew out of tales her "
    "grandmother told about the winters of her childhood.",
    "Local cinemas reported that many viewers came back for a second showing, often "
    "bringing friends and family with them.",
    "A book about the making of the production, with photographs from the set, is due out "
    "in time for the holidays.",
};

// Reached only through the "Sports" section of news service 2. The "health" section of news
// service 1 has FeedCategory::Sports as well, but TopicOf leaves its switch for that category and
// decides by the service number: service 1 gets NewsTopic::Health, service 2 gets this pool. An
// edit here therefore never shows on a page of news service 1.
const StoryEntry SPORTS_STORIES[] = {
    {"Harbour City clinch title on final day",
     "Harbour City won the league on the last day of the season with a two-goal victory away "
     "from home, finishing one point ahead of their nearest rivals."},
    {"Rain delays opening match of the cup",
     "Heavy rain pushed the opening match of the cup back by a day after the pitch flooded an "
     "hour before kick-off. Fans will be able to use the same tickets."},
    {"Veteran keeper signs one more season",
     "The club&apos;s veteran goalkeeper has signed a one-year extension, which will make him "
     "the oldest player in the league when the new season starts."},
    {"Marathon record falls in cool conditions",
     "The city marathon course record fell by almost a minute as runners enjoyed cool, still "
     "weather. The winner said she had planned to run for second place."},
    {"Pine Hollow Pioneers reach basketball final",
     "The Pine Hollow Pioneers reached the regional basketball final with a one-point win that "
     "was decided by a free throw in the last second."},
    {"Cycling tour adds a mountain stage",
     "Organisers of the national cycling tour added a second mountain stage to next year&apos;s "
     "route, with a summit finish above the tree line."},
    {"Young sprinter breaks national junior record",
     "A seventeen-year-old sprinter broke the national junior record for the hundred metres at "
     "a small meeting that few expected to produce fast times."},
    {"Coach Sol&#225;no steps down after ten seasons",
     "Coach Ram&#225;n Sol&#225;no announced he will leave the university team after ten "
     "seasons, four conference titles and one national semi-final."},
    {"Ice rink reopens with new cooling system",
     "The city&apos;s ice rink reopened after a summer of work on a new cooling system that uses "
     "a third less energy, just in time for the hockey season."},
    {"Rowing crews battle headwind in river race",
     "A stiff headwind made the annual river race the slowest in years, with the winning crew "
     "taking more than twenty minutes to cover the course."},
    {"Tennis club opens courts to local schools",
     "The Lakeside tennis club will open its courts to local schools on weekday mornings and "
     "provide coaches free of charge for pupils who have never played."},
    {"Cricket side saves match with late stand",
     "A last-wicket stand of sixty runs saved the match for the visitors, who had looked beaten "
     "at lunch on the final day."},
};

// None of these sentences names a club, a person or a place, because the hash can put any of them
// behind any of the openings, the ice rink as well as the cup match; a name would turn up in
// stories it has nothing to do with. A change in the number of entries also changes the choice for
// existing stories: where h / 4 is 25, ten entries start at index 5, eleven at index 3.
const char* const SPORTS_BACKGROUND[] = {
    "The crowd stayed on long after the final whistle to applaud both teams off the field.",
    "The manager said the result was the reward for a season of hard work in training.",
    "Tickets for the next round are expected to sell out quickly, and the club has asked fans "
    "to buy them in advance.",
    "Television viewing figures for the event were the highest of the year.",
    "Injuries had left the squad short of experienced players for much of the autumn.",
    "&apos;It&apos;s a day none of us will forget,&apos; the captain told reporters on the way "
    "to the team bus.",
    "The coaching staff praised the discipline of the younger players, several of whom were "
    "playing their first full season at this level.",
    "Supporters travelled in large numbers despite the long journey, filling the away end "
    "well before the start.",
    "The result means the team will start next season with a place in the top group, which "
    "brings extra prize money and home games.",
    "Officials said the new timing system worked without a fault and would be used again at "
    "the national championships in the summer.",
};

// Ids start from 1 in each pool, so id 8 is the rural nurse here and the departing coach in
// SPORTS_STORIES; an id means nothing without its section. Accented letters are written as numeric
// references, 225 being the code of a with an acute accent, which keeps the source plain ASCII.
// Such a reference takes six bytes for one shown letter: the nurse's first name is 5 letters on
// the page but 10 bytes in the string, and code that measures titles with size() counts 10.
const StoryEntry HEALTH_STORIES[] = {
    {"Study links short walks after meals to better sleep",
     "A study of four hundred adults found that those who took a ten-minute walk after dinner "
     "fell asleep faster and woke less often during the night."},
    {"County clinics extend flu shot hours",
     "Clinics across the county will offer flu shots in the evening and on Saturdays through "
     "December, after long queues at the start of the season."},
    {"New hospital wing opens in Lake Emory",
     "A new wing of the Lake Emory hospital opened with forty beds for children, a play room and "
     "rooms where parents can stay overnight."},
    {"Researchers test app that reminds patients of pills",
     "Researchers are testing a phone program that reminds older patients to take their "
     "medicine and lets a nurse see when a dose has been missed."},
    {"School lunches to include more fresh fruit",
     "School districts in the state will serve fresh fruit every day from next term under a "
     "program that buys directly from nearby orchards."},
    {"Doctors urge care on icy pavements",
     "Emergency doctors urged older people to take care on icy pavements after a sharp rise in "
     "wrist and hip fractures during the first cold week of the winter."},
    {"Survey finds more adults cycling to work",
     "More adults are cycling to work than five years ago, a health survey found, with the "
     "biggest rise among those living within five miles of their jobs."},
    {"Nurse Luc&#225;s Brenner honoured for rural care",
     "Nurse Luc&#225;s Brenner received the state&apos;s award for rural care after twenty years "
     "of driving a mobile clinic to farms and villages in the hill country."},
    {"Hearing checks offered free at libraries",
     "Public libraries will host free hearing checks one afternoon a month, run by volunteers "
     "from the university&apos;s audiology department."},
    {"Blood donors asked to come forward before holidays",
     "The regional blood service asked donors to book appointments before the holidays, when "
     "supplies usually run low and the roads bring more accidents."},
    {"Trial finds stretching eases back pain",
     "A trial of gentle daily stretching found that most people with long-standing back pain "
     "felt better after eight weeks, and many were able to cut their use of painkillers."},
    {"Clean air zone shows early benefits",
     "Six months after the city banned older trucks from its centre, doctors report fewer "
     "asthma visits among children living near the main roads."},
};

// This pool need not be as long as the other topics' pools, since ComposeStory takes the remainder
// by the topic's own backgroundCount. It needs at least two entries, though: a short story always
// takes two sentences, and with a single entry it would print that one twice. With h = 130 the
// story is short, 130 / 4 = 32 gives indexes 2 and 3, the family doctor and the research grant,
// and 130 / 64 = 2 picks the closing about a full report.
const char* const HEALTH_BACKGROUND[] = {
    "Doctors cautioned that the findings need to be confirmed in larger groups before any "
    "firm advice is given.",
    "The health department said it would review the results and update its guidance if "
    "necessary.",
    "Patients with questions were encouraged to speak with their family doctor rather than "
    "change their routine on their own.",
    "The work was paid for by a public research grant and carried out with three local "
    "hospitals.",
    "Nurses involved in the program said patients had welcomed the change and asked for it to "
    "continue.",
    "&apos;Small steps add up,&apos; one of the researchers said, adding that the simplest "
    "habits are often the easiest to keep.",
    "The researchers followed the volunteers for a full year, checking in with them by "
    "telephone every month and in person every season.",
    "Family doctors in the area said they had already noticed the change among their "
    "patients and welcomed the wider attention.",
    "The program costs little to run, relying on volunteers and space lent by schools, "
    "churches and community centres.",
    "Experts not involved in the work said the results were encouraging and called for a "
    "longer trial in several different cities.",
};

// Placed after the background of stories from all six topics, so the wording must suit a film as
// well as a flu shot. A short story takes one of these, a full one takes all, starting at h / 64
// modulo the count. With h = 448 the story is full and 448 / 64 = 7 gives index 1, so the order is
// 1, 2, 3, 4, 5, 0 and the story ends with "Further details". Any entry can be the last words of a
// story, or the middle of its ending.
const char* const CLOSING_SENTENCES[] = {
    "Further details are expected to be announced in the coming days.",
    "Officials said they would answer questions from the public at an open meeting next week.",
    "A full report is due to be published before the end of the month.",
    "Those involved said there was still much work to do, but that the first steps had gone "
    "better than planned.",
    "The story will be updated as more information becomes available.",
    "Reaction from readers has been swift, with hundreds of letters and calls reaching the "
    "newsroom since the news broke.",
};

// Takes the lengths from the arrays themselves, so a count cannot drift from its table when
// entries are added. The parameters have to be references: deduction then keeps the array type
// with its length, here 12 stories and 10 sentences for each topic. Passed by value, the arrays
// would arrive as bare pointers and std::size would not compile. The two template parameters allow
// for the different element types and lengths.
template <typename Stories, typename Background>
constexpr TopicCorpus MakeCorpus(const Stories& stories, const Background& background) {
  // The result refers to the tables and does not copy their text, which works because they are at
  // namespace scope and outlive all users; an array local to a function must not be passed.
  // std::size gives an unsigned std::size_t, and the casts turn it into the int that the loops in
  // demo_content.cpp compare their indexes with.
  return {stories, static_cast<int>(std::size(stories)), background, static_cast<int>(std::size(background))};
}

// The rows must stand in the order of the NewsTopic enumerators, because GetTopicCorpus uses the
// enumerator's number as the index. The compiler cannot notice a wrong order, as all rows have the
// same type: with the last two exchanged, the health section would show sports stories. A new
// topic needs its enumerator, a higher NEWS_TOPIC_COUNT and a row here in the same change, and
// TopicOf must return it before a section can show it.
const TopicCorpus CORPORA[NEWS_TOPIC_COUNT] = {
    MakeCorpus(WORLD_STORIES, WORLD_BACKGROUND),       MakeCorpus(NATIONAL_STORIES, NATIONAL_BACKGROUND),
    MakeCorpus(BUSINESS_STORIES, BUSINESS_BACKGROUND), MakeCorpus(ENTERTAINMENT_STORIES, ENTERTAINMENT_BACKGROUND),
    MakeCorpus(SPORTS_STORIES, SPORTS_BACKGROUND),     MakeCorpus(HEALTH_STORIES, HEALTH_BACKGROUND),
};

// Filled directly and not through MakeCorpus, since there is no second array to go with it.
// ComposeStory divides by this count, so the table must never be empty. As with the background,
// another entry moves existing choices: where h / 64 is 7, six sentences start at index 1 and
// seven at index 0.
const ClosingCorpus CLOSINGS = {CLOSING_SENTENCES, static_cast<int>(std::size(CLOSING_SENTENCES))};

}  // namespace

// The number is used as an index without a range check, so the argument must be one of the topics
// that have a row; TopicOf returns nothing else. The reference stays valid for the whole run, and
// a lookup costs no more than an array access, so SelectStories, ComposeStory and ListNews each
// ask again instead of passing the corpus along.
const TopicCorpus& GetTopicCorpus(NewsTopic topic) { return CORPORA[static_cast<int>(topic)]; }

// Takes no topic because there is one pool for all of them. Which sentence a story ends with is
// decided by the caller, from the hash that also chose its background.
const ClosingCorpus& GetClosingCorpus() { return CLOSINGS; }
