#!/usr/bin/env python3
"""Writes the built-in city list app/resources/geonames/cities5000.txt.

Sources (Debian packages):
  libgweather-4-common  /usr/share/libgweather-4/Locations.xml  cities with coordinates, country
                        and time-zone hints (GPL-2+)
  tzdata                /usr/share/zoneinfo/zone1970.tab           principal city of every time zone
                        (public domain)

Output: UTF-8, one city per line, 19 tab-separated fields, no header:
  0 id, 1 name, 2 ASCII name, 3 alternate names, 4 latitude, 5 longitude, 6 feature class,
  7 feature code, 8 country code, 9 other country codes, 10-13 administrative codes,
  14 population, 15 elevation, 16 terrain elevation, 17 time zone, 18 modification date.
Ids are numbered here; fields the sources do not have stay empty.

Usage: scripts/make_city_list.py [output path]
"""
import datetime
import math
import os
import sys
import unicodedata
import xml.etree.ElementTree as ET

LOCATIONS = "/usr/share/libgweather-4/Locations.xml"
ZONE_TAB = "/usr/share/zoneinfo/zone1970.tab"
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "app", "resources", "geonames", "cities5000.txt")

# A zone's principal city closer than this to a listed city is the same place.
SAME_PLACE_KM = 15.0


def ascii_name(name):
    decomposed = unicodedata.normalize("NFKD", name)
    return "".join(c for c in decomposed if ord(c) < 128).strip()


def clean(text):
    # Tabs and line ends would break the columns.
    return " ".join((text or "").split())


def distance_km(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dl = math.radians(lon1 - lon2)
    c = math.cos(dl) * math.cos(p1) * math.cos(p2) + math.sin(p1) * math.sin(p2)
    return 6378.137 * math.acos(max(-1.0, min(1.0, c)))


def zone_of(element, inherited):
    hint = element.find("tz-hint")
    if hint is not None and hint.text:
        return hint.text.strip()
    zones = element.find("timezones")
    if zones is not None:
        first = zones.find("timezone")
        if first is not None and first.get("id"):
            return first.get("id")
    return inherited


def read_locations(path):
    cities = []

    def walk(element, country, zone):
        for child in element:
            if child.tag == "country":
                code = child.findtext("iso-code") or ""
                walk(child, code.strip(), zone_of(child, ""))
            elif child.tag == "state":
                walk(child, country, zone_of(child, zone))
            elif child.tag == "region":
                walk(child, country, zone)
            elif child.tag == "city":
                name = child.findtext("_name") or child.findtext("name")
                coords = (child.findtext("coordinates") or "").split()
                if not name or len(coords) != 2:
                    continue
                cities.append({
                    "name": clean(name),
                    "lat": float(coords[0]),
                    "lon": float(coords[1]),
                    "country": country,
                    "zone": zone_of(child, zone),
                })

    walk(ET.parse(path).getroot(), "", "")
    return cities


def iso6709(text):
    # +DDMM[SS] / +DDDMM[SS]
    def part(t, deg_digits):
        sign = -1.0 if t[0] == "-" else 1.0
        d = t[1:]
        deg = float(d[:deg_digits])
        minutes = float(d[deg_digits:deg_digits + 2])
        seconds = float(d[deg_digits + 2:deg_digits + 4] or 0)
        return sign * (deg + minutes / 60.0 + seconds / 3600.0)

    split = max(text.rfind("+"), text.rfind("-"))
    return part(text[:split], 2), part(text[split:], 3)


def read_zone_tab(path):
    cities = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            countries, coords, zone = fields[0], fields[1], fields[2]
            lat, lon = iso6709(coords)
            name = zone.split("/")[-1].replace("_", " ")
            cities.append({"name": name, "lat": lat, "lon": lon,
                           "country": countries.split(",")[0], "zone": zone})
    return cities


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    cities = read_locations(LOCATIONS)
    for z in read_zone_tab(ZONE_TAB):
        if all(distance_km(z["lat"], z["lon"], c["lat"], c["lon"]) > SAME_PLACE_KM for c in cities):
            cities.append(z)
    stamp = datetime.date.fromtimestamp(os.path.getmtime(LOCATIONS)).isoformat()
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        for i, c in enumerate(cities, start=1):
            fields = [""] * 19
            fields[0] = str(i)
            fields[1] = c["name"]
            fields[2] = ascii_name(c["name"])
            fields[4] = "%.5f" % c["lat"]
            fields[5] = "%.5f" % c["lon"]
            fields[6] = "P"
            fields[7] = "PPL"
            fields[8] = c["country"]
            fields[17] = c["zone"]
            fields[18] = stamp
            f.write("\t".join(fields) + "\n")
    os.replace(tmp, out)
    print("%d cities written to %s" % (len(cities), out))


if __name__ == "__main__":
    main()
