// Tests of the listing area come here.
