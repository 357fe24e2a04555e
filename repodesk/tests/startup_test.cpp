// Tests of the startup area come here.
