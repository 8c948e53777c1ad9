-- The sample application's database: the regions its region page offers and the sales its
-- report lists.
CREATE TABLE regions (name TEXT PRIMARY KEY NOT NULL);
INSERT INTO regions (name) VALUES ('East'), ('North'), ('South'), ('West');
CREATE TABLE sales (region TEXT NOT NULL REFERENCES regions (name), product TEXT NOT NULL, amount INTEGER NOT NULL);
INSERT INTO sales (region, product, amount) VALUES
  ('East', 'Figs', 95), ('East', 'Dates', 40),
  ('North', 'Apples', 120), ('North', 'Pears', 80), ('North', 'Cherries', 65),
  ('South', 'Quinces', 200), ('South', 'Plums', 50),
  ('West', 'Grapes', 150), ('West', 'Lemons', 30);
