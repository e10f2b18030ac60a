"""Generates the bundled example data set, examples/data/customers.csv.

The file is committed; run this script again to regenerate it (the seed is
fixed, so the same file comes out). Columns: a customer id, a full name
("First Last"), a city (sometimes missing), a customer segment, a sign-up
date written as text, an age (sometimes missing) and the yearly spend.
"""
import csv
import datetime
import os
import random

ROWS = 4000
FIRST = ["Ana", "Ben", "Chloe", "Dev", "Elif", "Femi", "Greta", "Hugo", "Ines", "Jon", "Kaito", "Lena",
         "Mateo", "Nora", "Omar", "Priya", "Quinn", "Rosa", "Sven", "Tara"]
LAST = ["Berg", "Costa", "Dubois", "Eze", "Fischer", "Garcia", "Haddad", "Ito", "Jensen", "Kowalski",
        "Lopez", "Moreau", "Novak", "Okafor", "Petrov", "Rossi", "Silva", "Tanaka"]
CITIES = ["Oslo", "Lisbon", "Nairobi", "Osaka", "Lima", "Vienna", "Toronto"]
SEGMENTS = ["Retail", "Business", "Enterprise", "Public"]


def main(path=None):
    path = path or os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "customers.csv")
    rnd = random.Random(20261215)
    start = datetime.date(2019, 1, 1)
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["customer_id", "name", "city", "segment", "signup_date", "age", "spend"])
        for i in range(1, ROWS + 1):
            city = "" if rnd.random() < 0.04 else rnd.choice(CITIES)
            age = "" if rnd.random() < 0.08 else rnd.randint(18, 85)
            segment = rnd.choices(SEGMENTS, weights=[6, 3, 1, 1])[0]
            spend = round(rnd.lognormvariate(5.5 if segment == "Retail" else 7.0, 0.8), 2)
            signup = start + datetime.timedelta(days=rnd.randint(0, 6 * 365))
            w.writerow([i, f"{rnd.choice(FIRST)} {rnd.choice(LAST)}", city, segment, signup.isoformat(), age, spend])
    return path


if __name__ == "__main__":
    print("wrote", main())
