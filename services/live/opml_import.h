// Importing an OPML subscription list: each outline with a feed address goes to the category
// that its own categories or the names of the folders around it name (world, local,
// business, entertainment, sport or sports), or else to World.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "content_model.h"

struct OpmlFeed {
  FeedCategory category;
  QString address;
  QString name;     // the outline's text or title
  qint64 line = 0;  // where the outline stands in the document
};

// The feeds of an OPML document in its order; false, with `error`, for a document that is not
// well-formed OPML. Addresses that are not http or https are left out.
bool ReadOpml(const QByteArray& body, std::vector<OpmlFeed>& feeds, QString& error);

// Adds the OPML file's feeds that the configuration file does not list yet, keeping the
// file's other lines and comments; without a configuration file, to the default one, written
// as a new file. The configuration is written only when it reads back, by the reader the
// services start with, with every feed exactly as written; otherwise nothing is changed and
// `error` names the first outline refused. `report` says how many went to which category.
bool ImportOpml(const QString& opmlPath, const QString& configPath, QString& report, QString& error);
